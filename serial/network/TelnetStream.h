#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace zqv {

// The Telnet byte stream of a device server that speaks the COM-PORT-OPTION: the commands
// woven into the data, the options both sides agree on, and the sub-negotiations that carry
// the line's settings.
namespace telnet {
inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSb = 250;
inline constexpr unsigned char kSe = 240;

inline constexpr unsigned char kBinary = 0;
inline constexpr unsigned char kSuppressGoAhead = 3;
inline constexpr unsigned char kComPortOption = 44;

// The COM-PORT-OPTION's commands as the client sends them; the server answers each with
// the same code plus kAnswerOffset.
enum class ComPort : unsigned char {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    PurgeData = 12,
};
inline constexpr unsigned char kAnswerOffset = 100;
}  // namespace telnet

// Data bytes with every 0xFF doubled, as Telnet carries them.
std::string TelnetEscaped(std::string_view data);

// One COM-PORT-OPTION command with its value, ready to send.
std::string ComPortCommand(telnet::ComPort command, std::string_view value);

// Reads what the server sends, split anywhere: data comes out undoubled in data(), the
// commands never reach it. Each COM-PORT-OPTION sub-negotiation is kept as the newest value
// for its code, whether an answer or a notification; any other sub-negotiation is dropped.
// The server's option requests are answered (replies()): binary transmission and
// suppress-go-ahead both ways, and the COM-PORT-OPTION on our side, are agreed; anything
// else is declined. The memory it keeps is bounded whatever the server sends.
class TelnetReader {
public:
    // Offers the COM-PORT-OPTION: the bytes to send when the connection opens. The server's
    // "do" that follows is its agreement and gets no reply.
    std::string OfferComPort();

    void Take(std::string_view bytes);

    // The data received so far, for the caller to take from the front.
    std::string& data() { return m_data; }
    // The Telnet replies waiting to be sent; taking them empties the queue.
    std::string TakeReplies() { return std::exchange(m_replies, {}); }
    // The newest value that came with this code (an answer is the command's code plus
    // kAnswerOffset), if any has.
    const std::string* comPortValue(unsigned char code) const;
    void ForgetComPortValues() { m_comPort.clear(); }

private:
    enum class State { Data, Command, Option, SubOption, Sub, SubCommand };
    void Command(unsigned char byte);
    void Negotiate(unsigned char verb, unsigned char option);
    void EndSub();

    State m_state = State::Data;
    unsigned char m_verb = 0;
    unsigned char m_subOption = 0;
    std::string m_sub;
    std::string m_data;
    std::string m_replies;
    std::bitset<256> m_weDo;    // options enabled on our side
    std::bitset<256> m_theyDo;  // options enabled on the server's side
    std::map<unsigned char, std::string> m_comPort;
};

}  // namespace zqv

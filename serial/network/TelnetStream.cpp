/*
 * Separates a Telnet byte stream into plain data, option requests and COM-PORT-OPTION values, and
 * builds the bytes for the other direction. Take runs a state machine one byte at a time and keeps
 * its state in members, so a command may be split between two calls. Data collects in m_data,
 * Negotiate queues answers in m_replies, and EndSub files a finished value in m_comPort. Nothing
 * is sent from here: the caller has to fetch the replies and write them out.
 */
#include "serial/network/TelnetStream.h"

namespace zqv {
namespace {

using namespace telnet;

// A COM-PORT-OPTION value is at most four bytes; anything longer is kept only this far, so
// that a server that never ends a sub-negotiation cannot make it grow.
constexpr std::size_t kLongestSub = 16;

bool WeAgreeTo(unsigned char option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

bool TheyMay(unsigned char option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

std::string Verb(unsigned char verb, unsigned char option)
{
    return {char(kIac), char(verb), char(option)};
}

}  // namespace

std::string TelnetEscaped(std::string_view data)
{
    std::string escaped;
    escaped.reserve(data.size());
    for (const char byte : data) {
        escaped.push_back(byte);
        if (static_cast<unsigned char>(byte) == kIac) escaped.push_back(byte);
    }
    return escaped;
}

std::string ComPortCommand(ComPort command, std::string_view value)
{
    // Only the value is escaped, since the framing bytes must stay single: SetBaudRate with the
    // value 00 00 25 80 becomes FF FA 2C 01 00 00 25 80 FF F0.
    return std::string{char(kIac), char(kSb), char(kComPortOption), char(command)} +
           TelnetEscaped(value) + std::string{char(kIac), char(kSe)};
}

std::string TelnetReader::OfferComPort()
{
    // Marked as enabled before the server has agreed, so that Negotiate finds the bit set when its
    // DO arrives and stays silent. A DONT clears it again.
    m_weDo.set(kComPortOption);
    return Verb(kWill, kComPortOption);
}

void TelnetReader::Take(std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (m_state) {
        case State::Data:
            if (byte == kIac)
                m_state = State::Command;
            else
                m_data.push_back(c);
            break;
        case State::Command: Command(byte); break;
        case State::Option:
            Negotiate(m_verb, byte);
            m_state = State::Data;
            break;
        case State::SubOption:
            m_subOption = byte;
            m_sub.clear();
            m_state = State::Sub;
            break;
        case State::Sub:
            if (byte == kIac)
                m_state = State::SubCommand;
            else if (m_sub.size() < kLongestSub)
                m_sub.push_back(c);
            break;
        case State::SubCommand:
            if (byte == kIac) {  // a doubled 0xFF inside the value
                // The cap counts the code byte too, so at most 15 value bytes are kept; the rest
                // are dropped while the state moves on.
                if (m_sub.size() < kLongestSub) m_sub.push_back(c);
                m_state = State::Sub;
            } else if (byte == kSe) {
                EndSub();
                m_state = State::Data;
            } else {
                // A command inside a sub-negotiation ends it unfinished; the command counts.
                Command(byte);
            }
            break;
        }
    }
}

void TelnetReader::Command(unsigned char byte)
{
    if (byte == kIac) {
        m_data.push_back(char(kIac));
        m_state = State::Data;
    } else if (byte >= kWill && byte <= kDont) {
        // The four verbs are consecutive, 251 to 254; the option byte they apply to comes next,
        // perhaps in a later Take.
        m_verb = byte;
        m_state = State::Option;
    } else if (byte == kSb) {
        m_state = State::SubOption;
    } else {
        m_state = State::Data;  // no-operation, go-ahead, break and the like mean nothing here
    }
}

void TelnetReader::Negotiate(unsigned char verb, unsigned char option)
{
    // Only a change of state is answered, so that two agreeing sides never loop.
    switch (verb) {
    case kDo:
        if (!WeAgreeTo(option))
            m_replies += Verb(kWont, option);
        else if (!m_weDo.test(option)) {
            m_weDo.set(option);
            m_replies += Verb(kWill, option);
        }
        break;
    case kDont:
        if (m_weDo.test(option)) {
            m_weDo.reset(option);
            m_replies += Verb(kWont, option);
        }
        break;
    case kWill:
        if (!TheyMay(option))
            m_replies += Verb(kDont, option);
        else if (!m_theyDo.test(option)) {
            m_theyDo.set(option);
            m_replies += Verb(kDo, option);
        }
        break;
    case kWont:
        if (m_theyDo.test(option)) {
            m_theyDo.reset(option);
            m_replies += Verb(kDont, option);
        }
        break;
    }
}

void TelnetReader::EndSub()
{
    if (m_subOption != kComPortOption || m_sub.empty()) return;
    // The first byte is the code, the rest its value: 101, 0, 0, 37, 128 is stored under 101 as
    // four bytes. A lone code stores an empty value.
    m_comPort[static_cast<unsigned char>(m_sub[0])] = m_sub.substr(1);
}

const std::string* TelnetReader::comPortValue(unsigned char code) const
{
    // The pointer leads into the map: a newer value for the same code changes the string behind
    // it, and ForgetComPortValues leaves it dangling.
    const auto it = m_comPort.find(code);
    return it == m_comPort.end() ? nullptr : &it->second;
}

}  // namespace zqv

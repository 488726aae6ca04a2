#pragma once

#include <QObject>

namespace zqv {

// Lets the keyboard type only digits into an edit. Editing keys, shortcuts (paste included)
// and text the program sets are not affected, so the edit may still show a sign or a mark.
// With kLeadingMinus the keyboard may also type one minus sign at the start of the text.
class NumberKeyFilter : public QObject {
    Q_OBJECT
public:
    enum Sign { kDigitsOnly, kLeadingMinus };
    explicit NumberKeyFilter(QObject* parent, Sign sign = kDigitsOnly)
        : QObject(parent), m_sign(sign)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool AcceptsLeadingMinus(QObject* watched) const;

    Sign m_sign;
};

}  // namespace zqv

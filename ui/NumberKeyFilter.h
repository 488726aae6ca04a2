#pragma once

#include <QObject>

namespace zqv {

// Lets the keyboard type only digits into an edit. Editing keys, shortcuts (paste included)
// and text the program sets are not affected, so the edit may still show a sign or a mark.
class NumberKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zqv

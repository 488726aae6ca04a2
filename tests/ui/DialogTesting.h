#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <functional>

#include "ui/builder/TemplateDialog.h"

namespace zqv::testing {

// Gives the running test a profile of its own, named after it.
inline void UseFreshProfile()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString("%1_%2").arg(info->test_suite_name(), info->name());
    QCoreApplication::setApplicationName(name.replace(u'/', u'_'));
}

// Runs the dialog modally; `whileOpen` acts on it once it is the active modal window with
// the keyboard focus, and is expected to end it. A dialog still open afterwards is a
// failure, and is ended with -1.
inline int RunModal(TemplateDialog& dialog, const std::function<void()>& whileOpen)
{
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        whileOpen();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog.done(-1);
        }
    });
    return dialog.DoModal();
}

}  // namespace zqv::testing

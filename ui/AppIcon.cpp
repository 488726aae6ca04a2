#include "AppIcon.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterIconResource()
{
    Q_INIT_RESOURCE(icons);
}

namespace zqv {

QIcon AppIcon()
{
    RegisterIconResource();
    QIcon icon;
    icon.addFile(QStringLiteral(":/zqv/icons/zqvsetup-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/zqv/icons/zqvsetup-32.png"), QSize(32, 32));
    return icon;
}

}  // namespace zqv

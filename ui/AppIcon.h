#pragma once

#include <QIcon>

namespace zqv {

// Icon 128, the application's icon, with its 16x16 and 32x32 images.
QIcon AppIcon();

}  // namespace zqv

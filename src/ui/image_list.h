#pragma once
// The main window's image list ImageList1: five 16 x 16 pictures.
#include <QPixmap>

namespace kelunord::ui {

enum ImageListIndex { kImgFlask = 0, kImgChip = 1, kImgExit = 2, kImgStopped = 3, kImgRunning = 4 };

QPixmap ImageList1(int index);

}  // namespace kelunord::ui

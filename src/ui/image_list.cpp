/*
 * Maps an index to a compiled-in picture; the file order must match ImageListIndex, so 3 gives the
 * stopped picture.
 */
#include "ui/image_list.h"

#include <array>

namespace kelunord::ui {

QPixmap ImageList1(int index) {
  static constexpr std::array<const char*, 5> kFiles{":/images/il0_flask.png", ":/images/il1_chip.png",
                                                     ":/images/il2_exit.png", ":/images/il3_stopped.png",
                                                     ":/images/il4_running.png"};
  // An index such as -1 or 5 yields a null pixmap.
  if (index < 0 || index >= static_cast<int>(kFiles.size())) return {};
  return QPixmap(QString::fromLatin1(kFiles[static_cast<size_t>(index)]));
}

}  // namespace kelunord::ui

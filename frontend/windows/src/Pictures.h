#pragma once
// The plain pictures of the windows: the logo and the decoration of the main menu,
// the picture of the close buttons and the decoration of the results window. Drawn
// here, so that no image file has to travel with the program.
#include <QPixmap>

namespace frontend {

QPixmap LogoPicture(int width, int height);
QPixmap DecorationPicture(int width, int height);
QPixmap ByePicture(int width, int height);
QPixmap DontTouchPicture(int width, int height);

}  // namespace frontend

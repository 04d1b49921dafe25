/*
 * Renders a widget with its children through grab(), so other windows covering it do not appear in
 * the picture.
 */
#include "toolkit/WindowPicture.h"

#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace toolkit {

bool saveWindowPicture(QWidget* window, const QString& path)
{
    const bool saved = window->grab().save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace toolkit

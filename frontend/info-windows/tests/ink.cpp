#include "ink.h"

#include <QColor>

QRect inkBox(const QImage& image, const QRect& area) {
  QRect box;
  const QRect clipped = area & image.rect();
  for (int y = clipped.top(); y <= clipped.bottom(); ++y)
    for (int x = clipped.left(); x <= clipped.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

bool hasInk(const QImage& image, const QRect& area) { return !inkBox(image, area).isNull(); }

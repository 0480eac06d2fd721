#include "shell/help_widgets.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QUrl>

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  QVariant resource = QTextBrowser::loadResource(type, name);
  if (type != QTextDocument::ImageResource || resource.userType() != QMetaType::QByteArray)
    return resource;
  // Only the formats Qt decodes itself: the others live in plugins anyway.
  const QString path = name.path().toLower();
  const char* format = path.endsWith(".png") ? "PNG" : path.endsWith(".bmp") ? "BMP" : nullptr;
  if (!format) return resource;
  QByteArray bytes = resource.toByteArray();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // Told a format, Qt's reader still loads every plugin to ask it, unless it may not guess.
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  // A picture that is not what its name says goes the browser's own way, as it always did.
  if (image.isNull()) return resource;
  return image;
}

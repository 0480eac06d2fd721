#include "shell/help_widgets.h"

#include <QImage>
#include <QUrl>

#include "render/images.h"

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  QVariant resource = QTextBrowser::loadResource(type, name);
  if (type != QTextDocument::ImageResource || resource.userType() != QMetaType::QByteArray)
    return resource;
  // Only the formats Qt decodes itself: the others live in plugins anyway.
  const QString path = name.path().toLower();
  const char* format = path.endsWith(".png") ? "PNG" : path.endsWith(".bmp") ? "BMP" : nullptr;
  if (!format) return resource;
  const QImage image = DecodeWithoutPlugins(resource.toByteArray(), format);
  // A picture that is not what its name says goes the browser's own way, as it always did.
  if (image.isNull()) return resource;
  return image;
}

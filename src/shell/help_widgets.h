// The About page's browser.
#pragma once

#include <QTextBrowser>

// Decodes the page's pictures by the format their file name gives. Qt's browser hands the
// bytes on without one, and finding the format from the bytes alone loads every image
// plugin there is to ask it.
class THelpBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;

  QVariant loadResource(int type, const QUrl& name) override;
};

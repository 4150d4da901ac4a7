// Where the program's built-in pictures and manual live in the Qt resource library
// `corvel_resources`. Linking the library is enough: its resources register themselves.
#pragma once

#include <QString>
#include <QUrl>

namespace corvel::resources {

// The resource path of a panel picture by its resource name, e.g. "RUN_BUTTON" gives
// ":/pictures/RUN_BUTTON.png". Every panel picture carries its key colour at its top-left pixel.
QString PicturePath(const QString& name);

// The resource path of the program icon drawn at `size` pixels (16, 32, 48, 64, 128 or 256),
// with a transparent background.
QString IconPath(int size);

// The manual's first page, "qrc:/manual/manual.html"; its pictures and other chapters resolve
// relative to it, as they do in the installed documentation folder.
QUrl ManualUrl();

} // namespace corvel::resources

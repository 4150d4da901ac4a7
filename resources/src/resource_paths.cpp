// The resource layout, kept in step with the resource lists in resources/CMakeLists.txt.
#include "corvel/resources/resource_paths.h"

namespace corvel::resources {

QString PicturePath(const QString& name) {
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".png");
}

QString IconPath(int size) {
    return QStringLiteral(":/icons/corvel-%1.png").arg(size);
}

QUrl ManualUrl() {
    return QUrl(QStringLiteral("qrc:/manual/manual.html"));
}

} // namespace corvel::resources

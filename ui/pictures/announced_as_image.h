// Screen readers announce a drawn picture as an image with its name and description; a plain
// widget would be read as a "client" area.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1String>
#include <QWidget>

namespace vq::ui {

// Makes every widget of class `Picture` an image to screen readers; call it from the picture's
// constructor (the factory is installed once per class).
template <typename Picture> void AnnounceAsImage() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory([](const QString& className,
                                       QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String(Picture::staticMetaObject.className()) &&
                object->isWidgetType()) {
                return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
            }
            return nullptr;
        });
        return true;
    }();
}

} // namespace vq::ui

/*
 * Tells Qt's accessibility layer which role widgets of chosen classes have, and keeps a label's
 * spoken text in step with its shown text. Announce records a class name with its kind in one
 * shared list and installs the factory on its first call. When Qt later needs an accessible
 * interface, the factory looks the class name up in that list and builds a picture or a window
 * interface.
 */
#include "runtime/forms/accessible_widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1String>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vq::forms {
namespace {

// A picture as screen readers see it: an image with a short description.
class AccessiblePicture : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit AccessiblePicture(QWidget* picture)
        : QAccessibleWidget(picture, QAccessible::Graphic) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ImageInterface) {
            // The cast matters: with two base classes, the image part has its own address, which a
            // plain void pointer to this would miss.
            return static_cast<QAccessibleImageInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString imageDescription() const override { return text(QAccessible::Name); }
    QSize imageSize() const override { return widget()->size(); }
    QPoint imagePosition() const override { return rect().topLeft(); }
};

struct AnnouncedClass {
    // Only the pointer is kept, so the name must outlive the list; names from a staticMetaObject
    // do.
    const char* className;
    AnnouncedAs kind;
};

// The classes announced so far; widgets are made on the GUI thread only.
std::vector<AnnouncedClass>& AnnouncedClasses() {
    static std::vector<AnnouncedClass> classes;
    return classes;
}

QAccessibleInterface* AccessibleWidget(const QString& className, QObject* object) {
    // Qt also asks for objects that are not widgets, and the cast below is valid only for widgets.
    if (!object->isWidgetType()) {
        return nullptr;
    }
    for (const AnnouncedClass& announced : AnnouncedClasses()) {
        if (className == QLatin1String(announced.className)) {
            auto* widget = static_cast<QWidget*>(object);
            if (announced.kind == AnnouncedAs::Image) {
                return new AccessiblePicture(widget);
            }
            return new QAccessibleWidget(widget, QAccessible::Window);
        }
    }
    // Null leaves the object to Qt's other factories and its own defaults.
    return nullptr;
}

} // namespace

void ShowSentence(QLabel& sentence, const QString& text) {
    ShowSentence(sentence, text, text);
}

void ShowSentence(QLabel& sentence, const QString& text, const QString& spoken) {
    sentence.setText(text);
    sentence.setAccessibleDescription(spoken);
}

void Announce(const QMetaObject& widgetClass, AnnouncedAs kind) {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(AccessibleWidget);
        return true;
    }();
    std::vector<AnnouncedClass>& classes = AnnouncedClasses();
    const char* className = widgetClass.className();
    // Names are compared by content, and the first kind recorded for a class stays.
    if (std::ranges::none_of(classes, [&](const AnnouncedClass& announced) {
            return QLatin1String(announced.className) == QLatin1String(className);
        })) {
        classes.push_back({className, kind});
    }
}

} // namespace vq::forms

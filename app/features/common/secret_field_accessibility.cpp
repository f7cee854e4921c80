/*
 * Supplies the accessibility interface for fields that declare the secret name property. The
 * installed factory is asked for an object's interface, recognises such a field by its declaration
 * and wraps it in an object that reads the live QML item on each call, so no copy of the text is
 * kept. The value and all text queries go through shown(), which puts bullets in place of the
 * characters while the field is hidden. The wrapper also rebuilds the field's place in the
 * accessible tree from the item's visual parents and children.
 */
#include "app/features/common/secret_field_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace nubrela {

namespace {

// Serves twice: its declaration marks the field as secret, and its value is the name a screen
// reader announces.
constexpr const char *nameProperty = "secretFieldName";
constexpr QChar bullet(0x2022);

// The field is held by a guarded pointer because an interface can be asked after its item has been
// destroyed; each query then answers with an empty or neutral value. Whatever new query returns
// text has to take it from shown(), or it would give out the typed characters.
class SecretFieldAccessible final : public QAccessibleObject,
                                    public QAccessibleTextInterface,
                                    public QAccessibleActionInterface {
public:
    explicit SecretFieldAccessible(QQuickItem *field)
        : QAccessibleObject(field)
        , m_field(field) {}

    QQuickItem *field() const { return m_field.data(); }
    // Zero is the normal echo mode of Qt Quick's text inputs, so each other mode counts as hidden.
    // The mode is read on every call, which lets the answer change as soon as the operator reveals
    // the text.
    bool hidden() const { return field() && field()->property("echoMode").toInt() != 0; }

    // --- what the field is
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        QQuickItem *item = field();
        if (!item) return state;
        state.editable = true;
        state.focusable = item->isEnabled();
        state.disabled = !item->isEnabled();
        state.focused = item->hasActiveFocus();
        state.passwordEdit = hidden();
        state.invisible = !item->isVisible() || !item->window() || !item->window()->isVisible();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        QQuickItem *item = field();
        if (!item) return {};
        switch (kind) {
        case QAccessible::Name: return item->property(nameProperty).toString();
        case QAccessible::Description:
            // Accessible.description is an attached property, so its name can only be resolved
            // through the imports of the item's own QML context.
            return QQmlProperty(item, QStringLiteral("Accessible.description"), qmlContext(item))
                .read()
                .toString();
        case QAccessible::Value: return shown();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {} // a secret is typed, never set from outside
    QRect rect() const override {
        QQuickItem *item = field();
        if (!item || !item->window()) return {};
        // The item's corner is mapped to the scene and then by the window to the screen, since
        // assistive tools expect global coordinates. The size is taken after the scene mapping, so
        // a scaled item reports its scaled size.
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QWindow *window() const override { return field() ? field()->window() : nullptr; }

    // --- its place in the tree, as the toolkit's own items have it
    QAccessibleInterface *parent() const override {
        QQuickItem *item = field();
        if (!item) return nullptr;
        // Plain layout items have no interface of their own, so the walk goes up to the nearest
        // ancestor that has one. This mirrors collect(), which skips the same items on the way
        // down; the two must agree, or parent and child would contradict each other.
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
            if (QAccessibleInterface *found = QAccessible::queryAccessibleInterface(up)) return found;
        return item->window() ? QAccessible::queryAccessibleInterface(item->window()) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QQuickItem *> kids = children();
        return index >= 0 && index < kids.size() ? QAccessible::queryAccessibleInterface(kids.at(index))
                                                 : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? int(children().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // Qt finds the optional interfaces through this call alone; inheriting from them is not
    // enough. The casts matter because each base lies at its own address within the object.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // --- its text: what the eye sees of it
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return field() ? field()->property("cursorPosition").toInt() : 0; }
    void setCursorPosition(int position) override {
        if (field()) field()->setProperty("cursorPosition", position);
    }
    // No selection is ever reported, even if the field has one, and the calls that would change it
    // do nothing. The outputs are still written because the caller reads them.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // The boundary type is ignored here and in the two methods below, so words and lines are not
    // told apart. For a hidden "1234" and offset 1, this gives one bullet with range 0 to 1, and
    // textAfterOffset gives three with range 1 to 4.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType, int *start, int *end) const override {
        *start = 0;
        *end = qMax(0, offset);
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType, int *start, int *end) const override {
        *start = qMax(0, offset);
        *end = characterCount();
        return text(*start, *end);
    }
    QString textAtOffset(int, QAccessible::TextBoundaryType, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return shown();
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // --- what can be done with it
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString &action) override {
        if (action == setFocusAction() && field()) field()->forceActiveFocus();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The bullets match the length of the typed string, so offsets and the cursor position mean
    // the same in both forms: "1234" becomes four bullets. The length counts UTF-16 units, so a
    // character outside the basic plane gives two.
    QString shown() const {
        QQuickItem *item = field();
        if (!item) return {};
        const QString typed = item->property("text").toString();
        return hidden() ? QString(typed.size(), bullet) : typed;
    }
    // The accessible items below it: the nearest ones on each branch, as the toolkit counts them.
    QList<QQuickItem *> children() const {
        QList<QQuickItem *> found;
        if (QQuickItem *item = field()) collect(item, found);
        return found;
    }
    static void collect(QQuickItem *item, QList<QQuickItem *> &found) {
        for (QQuickItem *child : item->childItems()) {
            // An accessible child ends the search on its branch; what lies below it is its own to
            // report.
            if (QAccessible::queryAccessibleInterface(child))
                found.append(child);
            else
                collect(child, found);
        }
    }

    QPointer<QQuickItem> m_field;
};

// Returning null lets Qt go on to its other factories, so ordinary items keep their usual
// interface. The cast relies on isSecretField having checked that the object is a Quick item.
QAccessibleInterface *secretFieldFactory(const QString &, QObject *object) {
    if (!isSecretField(object)) return nullptr;
    return new SecretFieldAccessible(static_cast<QQuickItem *>(object));
}

} // namespace

bool isSecretField(const QObject *object) {
    // The declaration, not its value: the toolkit asks for a field's interface as the field is made,
    // before its bindings have run, and keeps the answer.
    return object && object->isQuickItemType() && object->metaObject()->indexOfProperty(nameProperty) >= 0;
}

void installSecretFieldAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(secretFieldFactory);
}

} // namespace nubrela

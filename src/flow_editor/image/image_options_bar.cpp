/*
 * Builds the row of buttons over an image component and carries out what they do: pick a local
 * file, enter a web address, copy the link or upload the picture. Each action ends by writing a
 * new text into the component, and that text alone decides what the picture shows and which
 * buttons a new bar gets. Uploads and the link dialog finish later, when the canvas or the
 * component may be gone. Their callbacks therefore keep the component's id and a weak lifetime
 * token, and look the record up again before writing.
 */
#include "flow_editor/image/image_options_bar.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "editor/pickers/link_dialog_second.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/image/flow_image_services.h"
#include "flow_editor/overlay/overlay_button.h"
#include "flow_editor/policy/my_policy_set.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QApplication>
#include <QTimer>

namespace {

// The component and its payload while both are on the canvas.
std::pair<ComponentData *, MyComponentData *> imageRecord(MyPolicySet &policy, const QString &id)
{
    // The pointers are borrowed from the model and not meant to be kept; callers look them up
    // again after anything that may have changed the canvas. Either both are set or both are null.
    ComponentData *component = policy.isInitialized() ? policy.canvasReader().modelReader.getComponent(id) : nullptr;
    MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    return {data ? component : nullptr, data};
}

void setImageText(MyPolicySet &policy, const QString &id, const QString &text)
{
    // Does nothing when the component is gone. Listeners are told after the text is in place, so
    // they read the new value.
    auto [component, data] = imageRecord(policy, id);
    if (!data)
        return;
    data->text = text;
    component->notifyListeners();
}

QString failureText(const QVariantMap &result)
{
    return S::currentOrEnglish().fileUploadFailed() + QStringLiteral(" : ") + result.value(QStringLiteral("msg")).toString();
}

QWidget *dialogParentOf(MyPolicySet &policy)
{
    // Falls back to the active window when the policy set has no parent function or that function
    // gives null.
    QWidget *parent = policy.dialogParent ? policy.dialogParent() : nullptr;
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

FlowImageOptionsBar::FlowImageOptionsBar(MyPolicySet &policy, ComponentData &component, QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("flowImageOptions"));
    setFlag(ItemHasNoContents);
    const MyComponentData *data = flowDataOf(component);
    // Text and kind are read once, so the buttons match the text at the time of building. The
    // actions keep the id and the policy set's address, not the component.
    const QString text = data ? data->text : QString();
    const QString kind = imageReferenceKind(FlowImageServices::current(), text);
    const ThemePalette &palette = currentAppTheme().palette;
    const S &s = S::currentOrEnglish();
    const QString id = component.id;
    MyPolicySet *set = &policy;
    double left = 0;
    const auto add = [&](const QString &icon, const QString &tip, double padding, std::function<void()> action,
                         const QString &name) {
        FlowOverlayButton::Options o;
        o.size = 30;
        o.iconSize = 12;
        o.iconPadding = padding;
        o.background = palette.onSecondary;
        o.iconColor = palette.surface;
        o.icon = icon;
        o.tooltip = tip;
        o.action = std::move(action);
        auto *button = new FlowOverlayButton(std::move(o), this);
        button->setObjectName(name);
        button->setPos(left, 0);
        // Each button is 30 wide with a gap of 12, so they stand at 0, 42 and 84. At most one of
        // the kinds below applies, so there are never more than three.
        left += 30 + 12;
    };
    add(QStringLiteral("file"), s.local(), 4, [set, id] { pickLocal(*set, id); }, QStringLiteral("flowImageLocal"));
    add(QStringLiteral("web"), s.network(), 4, [set, id] { showLinkImgDialog(*set, id); },
        QStringLiteral("flowImageNetwork"));
    if (kind == QLatin1String("web")) {
        // Copies the text captured when the bar was built.
        add(QStringLiteral("copy"), s.copyLink1(), 4, [text] {
            FlowImageServices::current().setClipboardText(text);
            FlowImageServices::current().toast(true, S::currentOrEnglish().copyTip());
        }, QStringLiteral("flowImageCopyLink"));
    }
    if (kind == QLatin1String("cloud")) {
        // An empty action: this button only reports the state.
        add(QStringLiteral("cloud-done"), s.uploadedToCloud(), 2, [] {}, QStringLiteral("flowImageCloud"));
    } else if (kind == QLatin1String("file")) {
        add(QStringLiteral("offline"), s.notUploadedClickToUpload(), 2, [set, id] { upload(*set, id); },
            QStringLiteral("flowImageCloud"));
    }
}

// Stores the picked file, shows it from the local copy and then tries to upload it in the
// background. A cancelled picker changes nothing.
void FlowImageOptionsBar::pickLocal(MyPolicySet &policy, const QString &componentId)
{
    FlowImageServices &services = FlowImageServices::current();
    const std::optional<QString> path = services.pickImageFile(dialogParentOf(policy));
    // The component is looked up only after the picker closes, since it may have left the canvas
    // while the dialog was open.
    if (!path || !imageRecord(policy, componentId).second)
        return;
    const QString reference = services.saveWithoutUploadFile(*path);
    // "a.png||x" gives "a.png". An empty reference, meaning the copy failed, gives an empty name
    // and ends in the error toast.
    const QString name = reference.section(QStringLiteral("||"), 0, 0);
    if (name.isEmpty()) {
        services.toast(false, S::currentOrEnglish().fileUploadFailed());
        return;
    }
    // The picture shows from the attachment folder at once; it takes its cloud address only once
    // the upload has succeeded, so a failed upload never leaves an address that holds nothing.
    const QString local = QStringLiteral("{FILE}/") + name;
    setImageText(policy, componentId, local);
    // Without a cloud address the picture simply stays local, and no error is shown.
    if (services.getOssFilePath(name).isEmpty())
        return;
    MyPolicySet *set = &policy;
    const std::weak_ptr<bool> alive = policy.lifetime();
    // The upload starts from the stored name alone, so it goes ahead even if the canvas closes
    // during the delay. A failure is reported in that case too.
    QTimer::singleShot(uploadDelayMs, qApp, [set, alive, componentId, name, local] {
        FlowImageServices::current().upLoadFileToOss(name, [set, alive, componentId, local](const QVariantMap &result) {
            if (result.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                FlowImageServices::current().toast(false, failureText(result));
                return;
            }
            // Must come before any use of `set`, which is a bare pointer and may dangle once the
            // token has expired.
            if (alive.expired())
                return;
            auto [component, data] = imageRecord(*set, componentId);
            // Only while the picture is still the one that was uploaded.
            if (data && data->text == local)
                setImageText(*set, componentId, result.value(QStringLiteral("ossPath")).toString());
        });
    });
}

// Sends a picture that is still local to the cloud on request. Unlike the upload after picking, it
// starts at once and also reports success.
void FlowImageOptionsBar::upload(MyPolicySet &policy, const QString &componentId)
{
    auto [component, data] = imageRecord(policy, componentId);
    if (!data)
        return;
    QString name = data->text;
    const QString local = name;
    const qsizetype mark = name.indexOf(QStringLiteral("{FILE}/"));
    // The text may have changed since the button was made, so a text that is no longer a local
    // reference is left alone.
    if (mark < 0)
        return;
    // 7 is the length of "{FILE}/", so "{FILE}/a.png" leaves "a.png".
    name.remove(mark, 7);
    MyPolicySet *set = &policy;
    const std::weak_ptr<bool> alive = policy.lifetime();
    FlowImageServices::current().upLoadFileToOss(name, [set, alive, componentId, local](const QVariantMap &result) {
        FlowImageServices &services = FlowImageServices::current();
        if (result.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            services.toast(false, failureText(result));
            return;
        }
        if (alive.expired())
            return;
        auto [c, d] = imageRecord(*set, componentId);
        // If the user chose another picture during the upload, the result is dropped without a
        // toast and the newer text stays.
        if (!d || d->text != local)
            return;
        setImageText(*set, componentId, result.value(QStringLiteral("ossPath")).toString());
        services.toast(true, S::currentOrEnglish().success());
    });
}

// Returns null, without opening anything, when the component is gone.
LinkDialogSecond *FlowImageOptionsBar::showLinkImgDialog(MyPolicySet &policy, const QString &componentId)
{
    auto [component, data] = imageRecord(policy, componentId);
    if (!data)
        return nullptr;
    // Only a web address is offered for editing; a local reference or placeholder starts the field
    // empty.
    const QString initial = data->text.startsWith(QLatin1String("http")) ? data->text : QString();
    // Raised only after the record is found, so the early return cannot leave it set. Both
    // callbacks lower it again while the policy set is alive, and a new way out of the dialog must
    // do the same.
    policy.onLinkDialogShow(true);
    MyPolicySet *set = &policy;
    const std::weak_ptr<bool> alive = policy.lifetime();
    return LinkDialogSecond::ask(
        dialogParentOf(policy), S::currentOrEnglish().insertNetworkImg(), initial,
        [set, alive, componentId](const QString &url) {
            if (alive.expired())
                return;
            const QString address = url.trimmed();
            // Spaces around the input are cut first. Anything that does not start with "http"
            // leaves the picture unchanged and shows a hint, and the dialog still counts as
            // closed.
            if (address.startsWith(QLatin1String("http")))
                setImageText(*set, componentId, address);
            else
                FlowImageServices::current().toast(false, S::currentOrEnglish().inputHttpUrl());
            set->onLinkDialogShow(false);
        },
        [set, alive] {
            if (!alive.expired())
                set->onLinkDialogShow(false);
        });
}

#include "moc_image_options_bar.cpp"

/*
 * Lists connected devices as two listeners report them and opens the chosen one on a worker
 * thread. Open registers one shared observer with both listeners; their events come through Notify
 * to the handler that adds or removes a row. Next starts the worker, which reads the device and
 * posts its result to FinishOpening; that reports failure or damage and then, by VersionGate,
 * hands the device on or shows the incompatibility page. m_opening and the counter m_openings
 * decide whether a result is still wanted, since the user may give up while the worker runs.
 */
#include "pages/winSelectIDevice.h"

#include "controls/AnchorLayout.h"
#include "controls/AnimatedToolbar.h"
#include "controls/Icons.h"
#include "controls/PageToolbar.h"
#include "core/AppHelper.h"
#include "core/IObserver.h"
#include "device/DeviceDetection.h"
#include "device/StandardFileSystem.h"
#include "device/iPhone.h"
#include "device/iPhoneConnectionListener.h"
#include "device/iPod.h"
#include "device/iPodConnectionListener.h"
#include "devicedb/MusicDatabase.h"
#include "pages/PageMessage.h"
#include "pages/winAdvancedOrBasic.h"
#include "pages/winNotCompatible.h"
#include "platform/Text.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

// Hands the listeners' messages to the page while it exists; the listeners keep their observers
// for the whole run, the page may go before them.
class SelectPageObserver : public core::IObserver {
public:
    explicit SelectPageObserver(winSelectIDevice *page) : m_page(page) {}
    bool Notify(core::Subject &subject, const std::string &eventName, const std::any &value) override
    {
        return m_page ? m_page->Notify(subject, eventName, value) : false;
    }

private:
    // QPointer turns null by itself when the page is destroyed, so a late event returns false
    // instead of reaching a dead object.
    QPointer<winSelectIDevice> m_page;
};

namespace {

constexpr const char *kNewestiPodVersion = "1.3";
constexpr const char *kNewestHandheldVersion = "4.3";

} // namespace

winSelectIDevice::winSelectIDevice(pages::PageSettings settings)
    : m_settings(std::move(settings)), m_observer(std::make_shared<SelectPageObserver>(this))
{
    setObjectName(QStringLiteral("winSelectIDevice"));
    auto *layout = new controls::AnchorLayout(this, QSize(kWidth, kHeight));
    Listbox1 = new iDeviceSourceList(this);
    layout->add(Listbox1, QRect(0, 0, kWidth, kHeight), controls::kLockAll);
    resize(kWidth, kHeight);
    // An opening under way ends with the run, before what it uses is taken down.
    if (auto *app = QCoreApplication::instance()) {
        // The stop is requested before the join so that the wait lasts only until the worker heeds
        // it, not until the whole device is read.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            Thread1.requestStop();
            Thread1.join();
        });
    }
}

winSelectIDevice::~winSelectIDevice() = default; // Thread1 asks its worker to stop and joins it

void winSelectIDevice::Open()
{
    // Devices may be null; handhelds are still listened for then.
    if (m_settings.Devices)
        m_settings.Devices->ListenForiPods(m_observer);
    iPhoneConnectionListener::Instance().AddObserver(m_observer, "Connected");
    iPhoneConnectionListener::Instance().AddObserver(m_observer, "Disconnected");
}

std::unique_ptr<QToolBar> winSelectIDevice::Toolbar()
{
    controls::PageToolbar toolbar;
    toolbar.AddButton(QStringLiteral("ToolItem2"), QStringLiteral("Search"), QStringLiteral("search"));
    toolbar.AddFlexibleSpace(QStringLiteral("ToolItem1"));
    toolbar.AddButton(QStringLiteral("tbrNext"), QStringLiteral("Next"), QStringLiteral("rightarrow"));
    return toolbar.Take();
}

void winSelectIDevice::ToolbarAction(QToolBar *, QAction *item)
{
    if (controls::IsItem(item, "tbrNext"))
        Next(item);
}

QString winSelectIDevice::ForwardItem() const
{
    return Listbox1->SelectedDevice() ? QStringLiteral("tbrNext") : QString();
}

bool winSelectIDevice::Notify(core::Subject &subject, const std::string &eventName, const std::any &value)
{
    // Both listeners share the one observer, so the subject's dynamic type tells which of them
    // sent the event, and with it what type value holds.
    if (dynamic_cast<iPodConnectionListener *>(&subject))
        HandleiPodConnection(eventName, value);
    else if (dynamic_cast<iPhoneConnectionListener *>(&subject))
        HandleiPhoneConnection(eventName, value);
    return false;
}

void winSelectIDevice::HandleiPodConnection(const std::string &eventName, const std::any &value)
{
    if (text::equalsIgnoreCase(eventName, "Connected")) {
        // Connected carries the volume itself, Disconnected a string, so each cast stands inside
        // its branch; a cast to the wrong type throws std::bad_any_cast.
        const auto &volume = std::any_cast<const platform::FolderItem &>(value);
        Listbox1->AddDevice(GetVolumeName(volume), Icons::Icon(QStringLiteral("device")), volume.absolutePath());
    } else if (text::equalsIgnoreCase(eventName, "Disconnected")) {
        Listbox1->RemoveDevice(std::any_cast<const std::string &>(value));
    }
}

void winSelectIDevice::HandleiPhoneConnection(const std::string &eventName, const std::any &value)
{
    // Cast before the name is tested, so every event from this listener has to carry a shared
    // iPhone.
    const auto &handheld = std::any_cast<const std::shared_ptr<iPhone> &>(value);
    if (text::equalsIgnoreCase(eventName, "Connected"))
        // A handheld that failed before it gave its name is still listed, under its kind.
        Listbox1->AddDevice(handheld->DeviceName().empty() ? std::string("iPhone or iPod touch")
                                                           : handheld->DeviceName(),
                            Icons::Icon(QStringLiteral("iphone")), handheld);
    else if (text::equalsIgnoreCase(eventName, "Disconnected"))
        Listbox1->RemoveDevice(handheld);
}

void winSelectIDevice::Next(QAction *item)
{
    if (m_opening)
        return; // one opening at a time; the button shows it is busy
    const std::optional<iDeviceSourceList::DeviceChoice> choice = Listbox1->SelectedDevice();
    if (!choice) {
        pages::ShowMessage(this, QStringLiteral("Please select a device"));
        return;
    }
    // The device the page no longer shows goes before the next one is read, so a run never
    // holds two databases because of this page.
    miPod.reset();
    mToolbutton = item;
    AnimatedToolbar::AddAnimation(item, Icons::ProgressWheelFrames(), Icons::Icon(QStringLiteral("rightarrow")));
    AnimatedToolbar::StartAnimation(item, QStringLiteral("Loading"), QString());
    m_opening = true;
    // The number travels with the worker's result. If opening 1 is given up and opening 2 begun,
    // the late result of 1 meets m_openings == 2 and is dropped, though m_opening is true again.
    const std::uint64_t opening = ++m_openings;
    // The choice and the application data are captured by value here, so the worker does not touch
    // the list, which may change while it runs.
    Thread1.start([this, opening, choice = *choice, data = core::AppHelper::ApplicationData()](ui::Worker &worker) {
        // The shared pointer lets the result be moved out of the posted closure, whose own
        // captures are const.
        auto opened =
            std::make_shared<platform::Result<std::shared_ptr<iPod>>>(OpenDevice(choice, data, worker.stopFlag()));
        ui::post(this,
                 [this, opening, name = choice.name, opened] { FinishOpening(opening, name, std::move(*opened)); });
    });
}

void winSelectIDevice::StopOpening()
{
    if (!m_opening)
        return;
    // Clearing the flag is what makes FinishOpening drop the result; the stop request only
    // shortens the work. There is no join here, so the page need not wait for the worker to wind
    // down.
    m_opening = false;
    Thread1.requestStop();
    RestoreNextButton();
}

void winSelectIDevice::keyPressEvent(QKeyEvent *event)
{
    if (m_opening && (event->matches(QKeySequence::Back) ||
                      (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier))) {
        StopOpening();
        return;
    }
    HelperWindowHVX::keyPressEvent(event);
}

void winSelectIDevice::RestoreNextButton()
{
    if (mToolbutton)
        AnimatedToolbar::StopAnimation(mToolbutton, QStringLiteral("Next"), QString());
}

void winSelectIDevice::FinishOpening(std::uint64_t opening, const std::string &deviceName,
                                     platform::Result<std::shared_ptr<iPod>> opened)
{
    // The number catches a result overtaken by a newer opening; the flag catches one given up with
    // no newer opening begun.
    if (opening != m_openings || !m_opening) {
        // Given up by the user: whatever the worker got is let go here.
        emit OpeningAbandoned(!opened && opened.error().code == platform::Error::Code::Stopped);
        return;
    }
    m_opening = false;
    RestoreNextButton();
    // On failure miPod stays empty, as Next left it, and no further page is pushed.
    if (!opened) {
        pages::ShowMessage(
            this, QStringLiteral("\u201C%1\u201D could not be opened: %2")
                      .arg(QString::fromStdString(deviceName), QString::fromStdString(opened.error().message)));
        emit OpeningFinished(false);
        return;
    }
    miPod = std::move(opened).value();
    // Damage is no failure: the user is told how much could be read, and the opening goes on with
    // that part.
    if (const auto &damage = miPod->iTunesDB().Damage()) {
        pages::ShowMessage(this,
                           QStringLiteral("The music database of \u201C%1\u201D is damaged. Only %2 tracks and %3 "
                                          "playlists could be read; the rest will not be copied.")
                               .arg(QString::fromStdString(deviceName))
                               .arg(damage->tracksRead)
                               .arg(damage->playlistsRead));
    }
    const std::string version = miPod->DeviceInfo()->Version();
    // The file system tells the kind: a StandardFileSystem means an iPod, anything else a
    // handheld. This decides which version limit applies.
    const bool isHandheld = dynamic_cast<const StandardFileSystem *>(&miPod->FileSystem()) == nullptr;
    const Gate gate = VersionGate(version, isHandheld);
    if (gate.handOver)
        (new winAdvancedOrBasic(m_settings))->Show(miPod);
    else
        (new winNotCompatible(gate.subject, gate.expectedVersion, version, m_settings))->Show(true);
    // Here true means that the device was opened, even when its version led to the incompatibility
    // page.
    emit OpeningFinished(true);
}

winSelectIDevice::Gate winSelectIDevice::VersionGate(const std::string &version, bool isHandheld)
{
    // The limit itself passes: an iPod at "1.3" or a handheld at "4.3" is handed over. A handheld
    // at "5.0" gives {false, "iPhone", "4.3"}, the subject and expected version for the
    // incompatibility page.
    const char *newest = isHandheld ? kNewestHandheldVersion : kNewestiPodVersion;
    // A device that names no version is one we know nothing about: it does not pass.
    if (!version.empty() && IsVersion1LessThanOrEqual(version, newest))
        return {true, {}, {}};
    return {false, isHandheld ? "iPhone" : "iPod", newest};
}

bool winSelectIDevice::IsVersion1LessThanOrEqual(const std::string &version1, const std::string &version2)
{
    return core::AppHelper::IsVersion1LessThanOrEqual(version1, version2);
}

std::string winSelectIDevice::GetVolumeName(const platform::FolderItem &volume)
{
    return volume.name();
}

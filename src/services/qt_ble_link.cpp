// The Bluetooth LE link and scanner over QtBluetooth.
#include <map>

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QTimer>

#include "kevra/future.h"
#include "services/ble_link.h"
#include "services/printer_transport.h"

namespace tillora {

namespace {

// Each pending step fails after 15 seconds unless a signal settles it first.
constexpr int kStepTimeoutMs = 15000;

// One pending step: a completion settled once, and a context whose deletion drops the step's signal
// connections.
template <typename T>
struct Step {
    // Every handler holds a copy of the Step, so settling goes through done, and only the call
    // that reports it settled deletes the context.
    kevra::Completion<T> done;
    QObject *context;

    // The context is a child of parent, so it goes with the link at the latest. The timeout is
    // bound to the context, so deleting the context after an earlier result cancels it.
    explicit Step(QObject *parent) : context(new QObject(parent)) {
        QTimer::singleShot(kStepTimeoutMs, context, [s = *this]() mutable {
            s.fail(QStringLiteral("The printer did not answer in time"));
        });
    }
    // deleteLater, not delete, because this usually runs inside a signal connected through the
    // context itself.
    void fail(const QString &reason) const {
        if (done.fail(PrintError(reason))) context->deleteLater();
    }
    template <typename... V>
    void succeed(V &&...value) const {
        if (done.succeed(std::forward<V>(value)...)) context->deleteLater();
    }
    QFuture<T> future() const { return done.future(); }
};

// Holds one controller at a time. Services found on it are kept by UUID, so write can reach the
// services that discoverCharacteristics has read. Every Qt object it creates hangs off owner_.
class QtBleLink : public BleLink {
public:
    QtBleLink() : owner_(std::make_unique<QObject>()) {}
    // Drops the controller first; owner_ then deletes the step contexts and service objects still
    // under it.
    ~QtBleLink() override { disconnectFromDevice(); }

    // Each call drops any earlier controller and its services before building a new one. Text that
    // does not parse, such as "printer", gives a null address and a future that has already
    // failed.
    QFuture<void> connectTo(const QString &address) override {
        disconnectFromDevice();
        Step<void> step(owner_.get());
        const QBluetoothAddress remote(address);
        if (remote.isNull()) {
            step.fail(QStringLiteral("\"%1\" is not a Bluetooth address").arg(address));
            return step.future();
        }
        // The stored address is enough: no scan has to have seen the device in this run.
        QBluetoothDeviceInfo info(remote, QString(), 0);
        // The info built from a bare address has no core configuration; this marks it as a
        // low-energy device for the central controller.
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        controller_ = QLowEnergyController::createCentral(info, owner_.get());
        QLowEnergyController *controller = controller_;
        // connected_ is set before the step settles, so isConnected is already true for whoever
        // waits on the future.
        QObject::connect(controller, &QLowEnergyController::connected, step.context, [this, step]() mutable {
            connected_ = true;
            step.succeed();
        });
        QObject::connect(controller, &QLowEnergyController::errorOccurred, step.context,
                         [controller, step]() mutable { step.fail(controller->errorString()); });
        // This handler lives on owner_ and outlasts the step, so connected_ follows every later
        // drop. The next handler fails the connect step only while it is still pending.
        QObject::connect(controller, &QLowEnergyController::disconnected, owner_.get(), [this] { connected_ = false; });
        QObject::connect(controller, &QLowEnergyController::disconnected, step.context, [step]() mutable {
            step.fail(QStringLiteral("The printer closed the connection"));
        });
        controller->connectToDevice();
        return step.future();
    }

    // Both are needed: connected_ stays false until the connected signal, and controller_ is null
    // after disconnectFromDevice.
    bool isConnected() const override { return controller_ && connected_; }

    // Needs a controller from connectTo; the services come from the controller's list once its
    // discovery finishes.
    QFuture<QList<QBluetoothUuid>> discoverServices() override {
        Step<QList<QBluetoothUuid>> step(owner_.get());
        if (!controller_) {
            step.fail(QStringLiteral("The printer is not connected"));
            return step.future();
        }
        QLowEnergyController *controller = controller_;
        QObject::connect(controller, &QLowEnergyController::discoveryFinished, step.context,
                         [controller, step]() mutable { step.succeed(controller->services()); });
        QObject::connect(controller, &QLowEnergyController::errorOccurred, step.context,
                         [controller, step]() mutable { step.fail(controller->errorString()); });
        controller->discoverServices();
        return step.future();
    }

    // Builds a new service object under owner_ on each call and files it under its UUID, replacing
    // any earlier entry. write only works for services that went through here.
    QFuture<std::vector<BleCharacteristic>> discoverCharacteristics(const QBluetoothUuid &uuid) override {
        Step<std::vector<BleCharacteristic>> step(owner_.get());
        QLowEnergyService *service = controller_ ? controller_->createServiceObject(uuid, owner_.get()) : nullptr;
        if (!service) {
            step.fail(QStringLiteral("The printer has no service %1").arg(uuid.toString()));
            return step.future();
        }
        services_[uuid] = service;
        auto collect = [service, step]() mutable {
            std::vector<BleCharacteristic> found;
            for (const QLowEnergyCharacteristic &c : service->characteristics()) {
                const auto props = c.properties();
                // The two flags record which kinds of write the characteristic accepts; write
                // later picks the mode from the one that says without response.
                found.push_back({c.uuid(), bool(props & QLowEnergyCharacteristic::Write),
                                 bool(props & QLowEnergyCharacteristic::WriteNoResponse)});
            }
            step.succeed(std::move(found));
        };
        QObject::connect(service, &QLowEnergyService::stateChanged, step.context,
                         [collect](QLowEnergyService::ServiceState state) mutable {
                             // Only the fully discovered state settles the step; states along the
                             // way are ignored.
                             if (state == QLowEnergyService::RemoteServiceDiscovered) collect();
                         });
        QObject::connect(service, &QLowEnergyService::errorOccurred, step.context,
                         [step](QLowEnergyService::ServiceError error) mutable {
                             step.fail(QStringLiteral("The printer's service could not be read (error %1)")
                                           .arg(int(error)));
                         });
        // Only the declarations are read, not the characteristics' values, which this link never
        // uses.
        service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
        return step.future();
    }

    // 0 when no controller exists, also before any connect.
    int mtu() const override { return controller_ ? controller_->mtu() : 0; }

    // Fails at once when the service was not read by discoverCharacteristics, or was dropped by
    // disconnectFromDevice, or has no such characteristic.
    QFuture<void> write(const QBluetoothUuid &serviceUuid, const BleCharacteristic &target,
                        const QByteArray &chunk) override {
        Step<void> step(owner_.get());
        const auto it = services_.find(serviceUuid);
        const QLowEnergyCharacteristic characteristic =
            it == services_.end() ? QLowEnergyCharacteristic() : it->second->characteristic(target.uuid);
        if (!characteristic.isValid()) {
            step.fail(QStringLiteral("The printer's characteristic is gone"));
            return step.future();
        }
        QLowEnergyService *service = it->second;
        // A write without response gets no characteristicWritten signal, so the step settles at
        // once from the service's error state right after the call.
        if (target.writeWithoutResponse) {
            service->writeCharacteristic(characteristic, chunk, QLowEnergyService::WriteWithoutResponse);
            if (service->error() == QLowEnergyService::CharacteristicWriteError)
                step.fail(QStringLiteral("The printer refused the data"));
            else
                step.succeed();
            return step.future();
        }
        // A write with response settles on the service's confirmation or its error; otherwise the
        // 15-second timeout fails it.
        QObject::connect(service, &QLowEnergyService::characteristicWritten, step.context,
                         [step]() mutable { step.succeed(); });
        QObject::connect(service, &QLowEnergyService::errorOccurred, step.context, [step]() mutable {
            step.fail(QStringLiteral("The printer refused the data"));
        });
        service->writeCharacteristic(characteristic, chunk, QLowEnergyService::WriteWithResponse);
        return step.future();
    }

    // Resets the state first, so isConnected is false even when there is no controller.
    void disconnectFromDevice() override {
        services_.clear();
        connected_ = false;
        if (!controller_) return;
        QLowEnergyController *controller = controller_;
        // controller_ is cleared before the controller is told to disconnect, so handlers that run
        // during the disconnect see no controller.
        controller_ = nullptr;
        // Drops only the connections whose receiver is owner_, which is the connected_ handler.
        // Pending steps stay connected, so a connect still waiting fails with the
        // closed-connection reason.
        controller->disconnect(owner_.get());
        controller->disconnectFromDevice();
        // Deferred because this may run inside one of the controller's own signals.
        controller->deleteLater();
    }

private:
    // Parent of the controller, the service objects and every step context; destroying it deletes
    // whatever is left of them.
    std::unique_ptr<QObject> owner_;
    QLowEnergyController *controller_ = nullptr;
    std::map<QBluetoothUuid, QLowEnergyService *> services_;
    bool connected_ = false;
};

// Wraps one discovery agent, created on the first start. Each low-energy device it sees is
// reported as a BLE PrinterDevice.
class QtBleScanner : public BleScanner {
public:
    void start() override {
        if (!agent_) {
            agent_ = new QBluetoothDeviceDiscoveryAgent(this);
            agent_->setLowEnergyDiscoveryTimeout(0); // until stopped
            connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                    [this](const QBluetoothDeviceInfo &info) {
                        // Classic-only devices are skipped; a device is reported each time the
                        // agent reports it.
                        if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
                        PrinterDevice device;
                        device.address = info.address().toString();
                        // An empty advertised name leaves device.name unset rather than empty.
                        if (!info.name().isEmpty()) device.name = info.name();
                        device.connectionType = PrinterConnectionType::BLE;
                        emit deviceFound(device);
                    });
            connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                    [this] { emit failed(agent_->errorString()); });
        }
        // Stopping first makes start restart a scan that is already running.
        agent_->stop();
        agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    }
    void stop() override {
        // Stop is a no-op before the first start or when the scan has ended.
        if (agent_ && agent_->isActive()) agent_->stop();
    }

private:
    QBluetoothDeviceDiscoveryAgent *agent_ = nullptr;
};

} // namespace

std::unique_ptr<BleLink> makeQtBleLink() { return std::make_unique<QtBleLink>(); }
std::unique_ptr<BleScanner> makeQtBleScanner() { return std::make_unique<QtBleScanner>(); }

} // namespace tillora

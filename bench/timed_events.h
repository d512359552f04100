#pragma once

#include <chrono>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QString>

namespace tillora::bench {

// An application timing each event it hands out from the event loop (not those sent from inside
// another): when the UI block probe finds a long gap, takeLongest() says which receiver and event
// took it. QApplication for a screen bench, QCoreApplication for a store bench.
template <typename App> class TimedEvents : public App {
public:
    using App::App;

    struct Longest {
        double ms = 0;
        QString what;
    };

    bool notify(QObject *receiver, QEvent *event) override {
        if (depth_ > 0) {
            ++depth_;
            const bool handled = App::notify(receiver, event);
            --depth_;
            return handled;
        }
        ++depth_;
        const auto t0 = std::chrono::steady_clock::now();
        const int type = int(event->type());
        // Named before it runs: the receiver may be gone after (a deferred delete).
        const char *className = receiver->metaObject()->className();
        const QString objectName = receiver->objectName();
        const bool handled = App::notify(receiver, event);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        --depth_;
        if (took > longest_.ms) {
            const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            longest_ = {took, QString::fromLatin1(className) + u' ' + objectName + u' ' +
                                  (typeName ? QString::fromLatin1(typeName) : QString::number(type))};
        }
        return handled;
    }
    // The longest event handed out since the last call, and a fresh start.
    Longest takeLongest() { return std::exchange(longest_, Longest{}); }

private:
    int depth_ = 0;
    Longest longest_;
};

} // namespace tillora::bench

#pragma once
// The station's application object: Qt's, counting each event it delivers (EventDeliveryScope,
// core_services.h), so that the guard of the machine tells an activity's own work from the code an
// event runs while the activity lets events through, and noting the keys held down (KeysHeld).
#include <QApplication>

class StationApplication : public QApplication {
public:
    StationApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

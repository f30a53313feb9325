#include "app/station_application.h"

#include "core/core_services.h"

StationApplication::StationApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
    const EventDeliveryScope delivery;
    return QApplication::notify(receiver, event);
}

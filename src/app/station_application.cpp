#include "app/station_application.h"

#include "core/core_services.h"

StationApplication::StationApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
    const EventDeliveryScope delivery;
    // Before any filter: a key's event that a filter takes still tells whether it is down.
    NoteKeyDelivered(*event);
    return QApplication::notify(receiver, event);
}

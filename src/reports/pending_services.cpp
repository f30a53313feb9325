// Report pictures and prints of the measuring view that are not built yet.
#include "reports/reports_services.h"

void PrintRealImage(Station&) {}
void PrintScreenRealImage(Station&) {}
void MakeOutlinePictures(Station&) {}
void PrintOutlineImage(Station&) {}
void PrintScreenOutlineImage(Station&) {}
void ShowSingleImagePrint(Station&) {}
void ShowImageForm(Station&) {}
void LoadMeasuringViewImage(Station&) {}

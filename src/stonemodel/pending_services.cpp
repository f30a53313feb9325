// Stone-model services that the key dispatchers call and that are not built yet.
#include "stonemodel/stonemodel_services.h"

void FitPlanToSilhouette(Station&) {}
void ModelAVertices(Station&) {}
void ModelAFacets(Station&) {}
void ModelBVertices(Station&) {}
void ModelBFacets(Station&) {}
void ModelCVertices(Station&) {}
void ModelCFacets(Station&) {}

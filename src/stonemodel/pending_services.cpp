// Stone-model services that the key dispatchers call and that are not built yet.
#include "stonemodel/stonemodel_services.h"

void FitPlanToSilhouette(Station&) {}
void ReadPlanDataFile(Station&) {}
void MarquiseVertices(Station&) {}
void MarquiseFacets(Station&) {}
void PearVertices(Station&) {}
void PearFacets(Station&) {}
void OvalVertices(Station&) {}
void OvalFacets(Station&) {}
void HeartVertices(Station&) {}
void HeartFacets(Station&) {}
void PrincessVertices(Station&) {}
void PrincessFacets(Station&) {}
void BaguetteVertices(Station&) {}
void BaguetteFacets(Station&) {}
void EmeraldVertices(Station&) {}
void EmeraldFacets(Station&) {}
void RadiantVertices(Station&) {}
void RadiantFacets(Station&) {}
void ModelAVertices(Station&) {}
void ModelAFacets(Station&) {}
void ModelBVertices(Station&) {}
void ModelBFacets(Station&) {}
void ModelCVertices(Station&) {}
void ModelCFacets(Station&) {}

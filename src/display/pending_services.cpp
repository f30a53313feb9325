// Overlay services that the key dispatchers call and that are not built yet.
#include "display/display_services.h"

// Until the renderer keeps its mesh records, mesh 1 (plan 0) is the stone model's plan flag and
// the other meshes count as shown.
void SetSceneMeshVisible(Station& st, int mesh, bool visible) {
    if (mesh == 1) st.stonemodel.PlanMeshVisible = visible;
}
bool SceneMeshVisible(const Station& st, int mesh) { return mesh != 1 || st.stonemodel.PlanMeshVisible; }
void CenterFancyPlan(Station&) {}

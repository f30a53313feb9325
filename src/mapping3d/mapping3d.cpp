/*
 * Resets each of the 401 entries of FitterDrawTable to -1.
 */
#include "mapping3d/mapping3d_services.h"

void ClearFitterDrawTable(Station& st) { st.mapping3d.FitterDrawTable.fill(-1); }

// The one report of a failed allocation of the terrain's data, for the height field and the mesh.
#pragma once

// Shows the "Malo pamete" box (no owner window, error icon) and asks the loop to end as a failure.
void ReportNoMemory();

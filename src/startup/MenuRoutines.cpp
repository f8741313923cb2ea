// The menu's table of routines: the one place that knows every routine of both routine folders.
#include "startup/MenuRoutines.h"

#include "inbreeding/CalculateInbreeding.h"
#include "pedigree_files/MaintenanceRoutines.h"

namespace inbreed {

const MenuRoutines TheMenuRoutines{{
    {"CalculateInbreeding", CalculateInbreeding},
    {"FileCreation", FileCreation},
    {"FileCorrection", FileCorrection},
    {"FileAddition", FileAddition},
    {"FileExpansion", FileExpansion},
    {"FileCompression", FileCompression},
    {"FileDeletion", FileDeletion},
    {"FileHardcopy", FileHardcopy},
}};

}  // namespace inbreed

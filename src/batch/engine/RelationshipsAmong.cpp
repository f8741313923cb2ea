// The rows are the relationships across the listed animals and themselves, on the pedigree of
// them and their ancestors alone.
#include "batch/engine/RelationshipsAmong.h"

#include <algorithm>
#include <cassert>

#include "batch/engine/AncestorPedigree.h"
#include "batch/engine/Inbreeding.h"
#include "batch/engine/RelationshipsAcross.h"

namespace inbreed::batch {

void RelationshipsAmong(const SortedPedigree& pedigree, const std::vector<double>& known,
                        std::span<const AnimalNumber> listed, WorkerPool& pool, const AmongSettings& settings,
                        const std::function<void(std::size_t, std::span<const double>)>& visit) {
  assert(known.size() == static_cast<std::size_t>(pedigree.Count()) + 1);
  if (listed.empty()) return;
  const AncestorPedigree ancestors = Ancestors(pedigree, known, listed);
  const std::vector<double> inbreeding =
      ComputeInbreeding(ancestors.pedigree, ancestors.value, {.pool = &pool});
  // The room is that of the whole pedigree, though the columns run over the ancestors only.
  const std::size_t room = settings.roomBytes != 0 ? settings.roomBytes : AmongRoomPerAnimal * (std::size_t{pedigree.Count()} + 1);
  const std::size_t rowCount = settings.rows != 0 ? std::min(settings.rows, listed.size()) : listed.size();
  RelationshipsAcross(ancestors.pedigree, inbreeding, std::span<const AnimalNumber>(ancestors.listed.data(), rowCount),
                      ancestors.listed, pool, visit, {.roomBytes = room, .progress = settings.progress});
}

}  // namespace inbreed::batch

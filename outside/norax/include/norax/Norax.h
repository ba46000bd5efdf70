// Everything of the measurement-data library Norax.
#pragma once

#include <norax/ZoChannelId.h>
#include <norax/ZoDataBlockBase.h>
#include <norax/ZoFloatBlock.h>
#include <norax/ZoFlop.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include <norax/ZoRange.h>

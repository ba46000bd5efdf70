/*
 * Deletes the clone where its full type is known; CommandRecords.h merely declares the class.
 */
#include "CommandRecords.h"

#include <descriptors/VisDataFlop.h>

void DeleteDescriptorClone(k_ZoVisDataFlop* descriptor) { delete descriptor; }

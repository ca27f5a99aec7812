#pragma once
// The number of cores this process may run on: the CPUs of its affinity
// mask (taskset, cgroups, containers), not every CPU of the machine. At
// least 1.
namespace zanit {

unsigned UsableCores();

}  // namespace zanit

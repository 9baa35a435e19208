// Loading the configuration file: defaults, the first pass over every
// section but the ShowFormat, the checks after it, the second pass that
// compiles the ShowFormat, and the tables derived from what the file gave.
#pragma once

#include <string>

#include "config/config.h"
#include "config/config_error.h"
#include "config/config_reporter.h"

namespace kiplex {

// The whole load, for callers that run nothing between the passes. Returns
// only when the file was accepted; errors that drop a setting go to
// `reporter`, fatal ones are thrown (FatalError). `stage` follows the
// start-up stage as the file is read; `config` receives what it says. `stage` follows the
// start-up stage as the file is read.
void LoadConfiguration(const std::string& fileName, bool cmdGaveAuxOrReadOnly, bool cmdGaveDumpFile,
                       ConfigReporter& reporter, StartStage& stage, Config& config);

// The steps of the load, for start-up, which runs its own steps between
// them: opening and the first pass (with its checks; the start-up stage is
// kConfigured afterwards), then the second pass, which compiles the
// ShowFormat into `format` and closes the file.
void ReadConfigurationFirstPass(const std::string& fileName, bool cmdGaveAuxOrReadOnly,
                                bool cmdGaveDumpFile, ConfigReporter& reporter, StartStage& stage,
                                Config& config);
void ReadConfigurationSecondPass(ShowFormat& format);

// Each entry type's edit-field list from the edit-field mode: 4 every
// declared field, 1 the required, 2 the optional, 3 both, 0 none.
void BuildEditFieldLists();

}  // namespace kiplex

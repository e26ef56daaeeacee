#include "app/sim/SimCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App cli{"Idle Park: an idle amusement-park game"};
    cli.require_subcommand(1);

    app::SimOptions sim;
    CLI::App* simCmd = cli.add_subcommand("sim", "Run the game headless at a fixed 1/60 s frame time");
    simCmd->add_option("--level", sim.game.level, "Level name in the levels folder, or a path to a .json file")
        ->capture_default_str();
    simCmd->add_option("--save", sim.game.savePath, "Save file (default: the user's save under XDG_DATA_HOME)");
    simCmd->add_option("--seed", sim.game.seed, "Seed of the random source")->capture_default_str();
    simCmd->add_option("--seconds", sim.seconds, "Simulated seconds to run")->required()->check(CLI::NonNegativeNumber);
    simCmd->add_option("--input", sim.inputPath, "JSON array of timed input steps")->check(CLI::ExistingFile);
    simCmd->add_option("--report", sim.reportPath, "Write a JSON report of the run here");
    simCmd->add_option("--levels", sim.game.levelsDir, "Folder of level files")->check(CLI::ExistingDirectory);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (simCmd->parsed()) return app::RunSim(sim);
    return 2;
}

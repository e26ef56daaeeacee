/*
 * Turns the command line into options for one command and runs it. Options are bound by reference
 * to fields of structs that live in main, so parsing fills those structs directly and the chosen
 * runner then receives its own. Before CLI11 parses, the typed words are walked against the
 * registered command tree, so all commands must be registered by then. The exit status is the
 * runner's own, 2 for a refused command line, or 1 when an exception escapes a runner.
 */
#include "app/CommandLine.h"
#include "app/balance/BalanceCommand.h"
#include "app/level/RoadsCommand.h"
#include "app/play/PlayCommand.h"
#include "app/sim/SimCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {
// A check as CLI11 runs it: on the text as typed, before it is converted.
CLI::Validator Check(std::string (*check)(const std::string&), const char* what) {
    // An empty string from `check` accepts the value; other text is the error CLI11 reports. The
    // lambda copies the function pointer, so the validator keeps working after this function has
    // returned.
    return CLI::Validator([check](std::string& value) { return check(value); }, what);
}
// "" unless a word where a command must stand names none: then which word, and the commands
// there are. Options before the command (--help) are left to CLI11.
std::string UnknownCommand(CLI::App& cli, int argc, char** argv) {
    // Descends one command per matching word. For `idlepark level raods`, "level" matches and
    // becomes `at`, then "raods" matches nothing under it, so the message names "raods", the path
    // "idlepark level" and its one command, roads.
    CLI::App* at = &cli;
    std::string path = "idlepark";
    // The walk ends at a command that requires no subcommand. After `sim` the minimum is 0, so
    // later words such as the value of --level are not taken for commands.
    for (int i = 1; i < argc && at->get_require_subcommand_min() > 0; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        std::string names;
        CLI::App* next = nullptr;
        // The filter that accepts everything is needed: without a filter CLI11 returns the
        // subcommands already parsed, and nothing has been parsed yet.
        for (CLI::App* sub : at->get_subcommands([](CLI::App*) { return true; })) {
            names += (names.empty() ? "" : ", ") + sub->get_name();
            if (sub->get_name() == word) next = sub;
        }
        if (!next) return "unknown command \"" + word + "\" for " + path + "; the commands are: " + names;
        path += " " + word;
        at = next;
    }
    // Also reached when the command is simply missing; the parse reports that case itself.
    return {};
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Idle Park: an idle amusement-park game"};
    // Exactly one command must be given. UnknownCommand reads this minimum too, so without it the
    // walk would stop before the first word.
    cli.require_subcommand(1);

    // CLI11 keeps references to the bound fields, so this struct and the ones below must stay in
    // scope until the parse is over. A field whose option is not typed keeps its default.
    app::SimOptions sim;
    CLI::App* simCmd = cli.add_subcommand("sim", "Run the game headless at a fixed 1/60 s frame time");
    simCmd->add_option("--level", sim.game.level, "Level name in the levels folder, or a path to a .json file")
        ->capture_default_str();
    simCmd->add_option("--save", sim.game.savePath,
                       "Save file to play on and keep (default: a new park on a save of its own, removed at the end)");
    simCmd->add_option("--seed", sim.game.seed, "Seed of the random source")->capture_default_str()->check(Check(app::CheckSeed, "SEED"));
    simCmd->add_option("--seconds", sim.seconds, "Simulated seconds to run")->required()->check(Check(app::CheckSeconds, "SECONDS"));
    simCmd->add_option("--input", sim.inputPath, "JSON array of timed input steps")->check(CLI::ExistingFile);
    simCmd->add_option("--report", sim.reportPath, "Write a JSON report of the run here")->check(Check(app::CheckWritableFile, "FILE"));
    simCmd->add_option("--levels", sim.game.levelsDir, "Folder of level files")->check(CLI::ExistingDirectory);
    simCmd->add_flag("--autopilot", sim.autopilot, "A computer player steers the keeper");
    // Both bounds of Range must have one type, hence the LL literal and the cast.
    simCmd->add_option("--away", sim.awaySeconds,
                       "Play this many seconds away at start first, as a returning player's park plays them (capped as a start caps them)")
        ->check(CLI::Range(0LL, static_cast<long long>(app::kMaxSimulatedSeconds)));
    simCmd->add_option("--samples", sim.samplesPath, "Write a line of park health per simulated minute here (for soaks)")
        ->check(Check(app::CheckWritableFile, "FILE"));
    simCmd->add_option("--timeline", sim.timelinePath, "Write how the park grew here: pads seen and opened, money per minute")
        ->check(Check(app::CheckWritableFile, "FILE"));

    app::PlayOptions play;
    // Kept as text because one option fills two numbers; it is split into width and height only
    // when play is about to run.
    std::string windowSize = "1280x720";
    CLI::App* playCmd = cli.add_subcommand("play", "Play the game in a window");
    playCmd->add_option("--level", play.game.level, "Level name in the levels folder, or a path to a .json file")
        ->capture_default_str();
    playCmd->add_option("--save", play.game.savePath, "Save file (default: your save, under XDG_DATA_HOME or ~/.local/share)");
    playCmd->add_option("--seed", play.game.seed, "Seed of the random source")->capture_default_str()->check(Check(app::CheckSeed, "SEED"));
    playCmd->add_option("--levels", play.game.levelsDir, "Folder of level files")->check(CLI::ExistingDirectory);
    playCmd->add_option("--size", windowSize, "Window size in pixels, WxH")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& v) {
                // The numbers are thrown away here; only whether the text parses matters.
                int w = 0, h = 0;
                return app::ParseWindowSize(v, w, h) ? std::string() : std::string("expected WxH with both > 0, e.g. 1280x720");
            },
            "WxH"));
    playCmd->add_flag("--fullscreen", play.fullscreen, "Fill the screen");
    playCmd->add_option("--screenshot", play.screenshotPath, "Write a PNG of the last frame and exit (needs --frames)")
        ->check(Check(app::CheckWritableFile, "FILE"));
    playCmd->add_option("--frames", play.frames, "Frames to run before exiting")->check(CLI::PositiveNumber);
    playCmd->add_option("--report", play.reportPath, "At exit, write a JSON report of the park and of the last frame's layout here")
        ->check(Check(app::CheckWritableFile, "FILE"));
    playCmd->add_flag("--stats", play.stats, "Print frame-time percentiles and draw calls at exit");
    // The option is kept in a variable so that --autopilot below can name it as the one it cannot
    // be combined with.
    CLI::Option* record =
        playCmd->add_option("--record", play.recordPath, "Write what was played as a sim --input file (plays at a fixed 1/60 s)")
            ->check(Check(app::CheckWritableFile, "FILE"));
    // A recording holds the person's hand; the pilot's run replays with `sim --autopilot` instead.
    playCmd->add_flag("--autopilot", play.autopilot, "A computer player steers the keeper")->excludes(record);
    playCmd->add_flag("--fixed-step", play.fixedStep, "Advance the game 1/60 s per frame whatever the clock says");

    app::BalanceOptions balance;
    CLI::App* balanceCmd =
        cli.add_subcommand("balance", "Play many seeds with the autopilot on saves of their own and report how the park grows");
    balanceCmd->add_option("--seeds", balance.seeds, "Play seeds 1 to N")->required()->check(CLI::Range(1, app::kMaxSeeds));
    balanceCmd->add_option("--minutes", balance.minutes, "Simulated minutes of every run")
        ->required()
        ->check(CLI::Range(1, app::kMaxMinutes));
    balanceCmd->add_option("--jobs", balance.jobs, "Runs at once (default: one per core)")->check(CLI::Range(1, app::kMaxJobs));
    balanceCmd->add_option("--out", balance.outDir, "Folder for balance.csv and balance.svg (made when missing)")->required();
    balanceCmd->add_option("--level", balance.level, "Level name in the levels folder, or a path to a .json file")
        ->capture_default_str();
    balanceCmd->add_option("--levels", balance.levelsDir, "Folder of level files")->check(CLI::ExistingDirectory);
    CLI::Option* sessions = balanceCmd->add_option(
        "--sessions", balance.sessions, "The returning player: this many sessions of --minutes, with --away-hours away before each but the first");
    // Given without --sessions, this is refused at the parse, since there would be no gap between
    // sessions to fill.
    balanceCmd->add_option("--away-hours", balance.awayHours, "Hours away between two sessions (played as a start plays them: capped)")
        ->needs(sessions);

    CLI::App* levelCmd = cli.add_subcommand("level", "Edit-time tools that write into level files");
    // `idlepark level` alone is refused, and UnknownCommand looks one word deeper here.
    levelCmd->require_subcommand(1);
    app::RoadsOptions roads;
    CLI::App* roadsCmd = levelCmd->add_subcommand("roads", "Run the road generators of a level and write their roads into it");
    roadsCmd->add_option("--level", roads.level, "Level name in the levels folder, or a path to a .json file")->required();
    roadsCmd->add_option("--levels", roads.levelsDir, "Folder of level files")->check(CLI::ExistingDirectory);
    // An optional stays empty unless the option is typed, which tells "every generator" apart from
    // any id, 0 included. The seed below works the same way: empty leaves each generator the seed
    // it has.
    roadsCmd->add_option("--object", roads.object, "Only the generator on the object with this id");
    CLI::Option* roadSeed = roadsCmd->add_option("--seed", roads.seed, "Store this seed in the generators run before generating");
    // Can be combined with --object, --seed or --ends: the runner does the same work in memory and
    // returns before the step that writes.
    roadsCmd->add_flag("--check", roads.check, "Change nothing; fail when the roads are not what a generation writes or do not fit the park");
    // Moving the ends generates nothing, so a new seed would describe a road that is not there.
    roadsCmd->add_flag("--ends", roads.endsOnly, "Only move start and finish objects to the ends of the roads as they are")
        ->excludes(roadSeed);

    // CLI11 takes a misspelled command for a missing one; the person needs the word back.
    if (const std::string unknown = UnknownCommand(cli, argc, argv); !unknown.empty()) {
        std::cerr << "idlepark: " << unknown << "\n";
        return 2;
    }
    try {
        // A request for help also leaves the parse as a ParseError, so the handler sees more than
        // mistakes.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help or the error and returns 0 for help. CLI11's various nonzero
        // codes are folded into 2, the status also used for an unknown command and for
        // kToolBadInput.
        const int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    // The runners report what they expect; anything else that escapes is a fault of ours,
    // said in one line instead of an abort.
    try {
        // At most one of these tests holds, since one command is required. The roads command is
        // tested rather than its parent `level`, which has no runner of its own.
        if (simCmd->parsed()) return app::RunSim(sim);
        if (balanceCmd->parsed()) return app::RunBalance(balance);
        if (roadsCmd->parsed()) return app::RunRoads(roads, std::cout, std::cerr);
        if (playCmd->parsed()) {
            // The result needs no test: a typed size has passed the same function in the option's
            // check, and otherwise the text is the default above.
            app::ParseWindowSize(windowSize, play.width, play.height);
            return app::RunPlay(play);
        }
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 1;
    }
    // A command that is registered but has no test above would end here, after parsing without
    // error.
    return 2;
}

#pragma once
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

// How the game's commands end a command line CLI11 refused: the help on standard output
// with status 0 when it was asked for; otherwise the reason, naming the option, on standard
// error with status 2, as every command of the game reports a usage error.
inline int CommandLineExit(const CLI::App& app, const CLI::ParseError& failure, const std::string& command) {
    if (failure.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        if (dynamic_cast<const CLI::CallForAllHelp*>(&failure))
            std::cout << app.help("", CLI::AppFormatMode::All);
        else if (dynamic_cast<const CLI::CallForHelp*>(&failure))
            std::cout << app.help();
        else
            std::cout << failure.what() << "\n";  // the version
        return 0;
    }
    std::cerr << command << ": " << failure.what() << "\n(" << command << " --help lists the options)\n";
    return 2;
}

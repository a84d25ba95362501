#pragma once

// 'tessaroo payment-sandbox [--port N] [--tls] ...': runs the payment sandbox
// until SIGINT or SIGTERM. argv[0] is the subcommand's name. Returns the exit code.
int PaymentSandboxCommand(int argc, char** argv);

/*
 * Parses the vuvivuda command line with CLI11 into one Parsed value and runs the chosen command.
 * Configure, ConfigureAdmin and ConfigureJournal register the global --config-dir option and all
 * fifteen subcommands, and bind each option to a field of Parsed. RunCli parses the arguments,
 * lends the context a system clock for the run if it has none, applies --config-dir to WorkDir,
 * and calls Dispatch. It then turns each thrown error into a stderr line and an exit code.
 * RunCliMain builds the context from WREN and the standard streams. CheckOutput turns a failed
 * stdout into kExitCannotRead.
 */
#include "cli/cli_app.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/commands.h"
#include "platform/errors.h"
#include "platform/terminal_width.h"

namespace vuvi::cli {
namespace {

// The words IsCliCommand accepts. They are the same fifteen names Configure registers, so a new
// subcommand needs an entry here too.
constexpr const char* kCommands[] = {"list", "show",   "check",   "export", "import",
                                     "add",  "rename", "passwd",  "delete", "undelete",
                                     "set",  "purge",  "history", "undo",   "backup"};

// Shown under --help of the main app and of every subcommand.
const char* const kFooter =
    "Environment:\n"
    "  WREN  the BBS system directory with USERS.BBS, WUSERS.BBS, LASTREAD.BBS and NAMEIDX.BBS\n"
    "        (default: the current directory)\n"
    "Files: CONFIG.BBS and WCONFIG.BBS (new-user defaults, default colours) are read from\n"
    "  --config-dir DIR, else the current directory.\n"
    "Output: dates as YYYY-MM-DD where the stored date is valid, else as stored; import and\n"
    "  set take both forms. CSV rows end in LF. list and show print no password unless\n"
    "  --show-password; export holds every field, the passwords too (it is a backup).\n"
    "Exit codes:\n"
    "  0    done (check: no findings; check --fix: none left after its repairs)\n"
    "  1    check: findings remain; import and the admin subcommands: refused, nothing\n"
    "       written; no such user; undo: a field changed since was left\n"
    "  2    wrong usage (an unknown word or option), a file that cannot be read or written,\n"
    "       or output that cannot be written (stdout full or closed)\n"
    "  6    --verify: a written field held another value when read back (another program\n"
    "       holding the file wrote over it)\n"
    "  N    the run-time error number of a failed file operation\n"
    "  255  an internal fault\n"
    "Texts are read and written as UTF-8; the files hold code page 437.";

// The target of every option, filled in by parse. Dispatch turns ListDeleted and ListAll into
// List.Selection and turns AddSecurity into a field. NoJournal is one flag shared by every
// subcommand that takes --no-journal.
struct Parsed {
  ListOptions List;
  bool ListDeleted = false;
  bool ListAll = false;
  ShowOptions Show;
  CheckOptions Check;
  ExportOptions Export;
  ImportOptions Import;
  AddOptions Add;
  RenameOptions Rename;
  PasswdOptions Passwd;
  DeleteOptions Delete;
  DeleteOptions Undelete;
  SetOptions Set;
  PurgeOptions Purge;
  // Kept as text so that an absent --security (empty) can be told apart from a given one. Dispatch
  // passes it on as a "Security=N" field.
  std::string AddSecurity;
  std::string ConfigDir;
  HistoryOptions History;
  UndoOptions Undo;
  BackupOptions Backup;
  bool NoJournal = false;
};

void ConfigureAdmin(CLI::App& app, Parsed& parsed) {
  // The help text for the USER argument, shared by rename, passwd, delete, undelete and set.
  const char* userHelp =
      "record number or exact name (case only counts when two names differ "
      "in it alone)";
  CLI::App* add = app.add_subcommand(
      "add", "add a user as F6 does (defaults from CONFIG.BBS and WCONFIG.BBS), named NAME");
  add->add_option("NAME", parsed.Add.Name, "the new user's name (capitalised as edit mode does)")
      ->required();
  add->add_option("--password", parsed.Add.Password,
                  "the password (default: the new-user password, VUVIVUDA_NEWUSER_PASSWORD or "
                  "Tinkerly)");
  add->add_option("--security", parsed.AddSecurity,
                  "the security level (default: the new-user level)")
      ->option_text("N");
  // A positional argument placed after NAME, so every further argument is collected here.
  add->add_option("FIELD=VALUE", parsed.Add.Fields, "further fields, as set takes them");

  CLI::App* rename = app.add_subcommand(
      "rename",
      "rename a user as edit mode does: capitalised, the extra record and NAMEIDX.BBS "
      "follow");
  rename->add_option("USER", parsed.Rename.User, userHelp)->required();
  rename->add_option("NEW-NAME", parsed.Rename.NewName, "the new name")->required();

  CLI::App* passwd = app.add_subcommand(
      "passwd", "set a user's password (first letter upper case, the rest lower case)");
  passwd->add_option("USER", parsed.Passwd.User, userHelp)->required();
  passwd->add_option("--password", parsed.Passwd.Password,
                     "the new password (default: a generated one, printed once)");

  CLI::App* del = app.add_subcommand(
      "delete", "mark a user deleted (the BBS's own pack removes deleted records)");
  del->add_option("USER", parsed.Delete.User, userHelp)->required();
  CLI::App* undel = app.add_subcommand("undelete", "take the deleted mark off a user");
  undel->add_option("USER", parsed.Undelete.User, userHelp)->required();

  CLI::App* set = app.add_subcommand(
      "set",
      "change fields of one user: the field names and value rules of import (Extra.NAME "
      "for the extra record; lists comma-separated; flag sets as A=X-------,B=...)");
  set->add_option("USER", parsed.Set.User, userHelp)->required();
  set->add_option("FIELD=VALUE", parsed.Set.Fields, "the fields to change")->required();

  CLI::App* purge = app.add_subcommand(
      "purge",
      "mark deleted the users whose last call is older than --inactive-days; never "
      "record 0, never a level at or above --below-security; a dry run unless --apply");
  // The range check rejects an out-of-range value at parse time, which makes a ParseError and ends
  // the run as wrong usage.
  purge->add_option("--inactive-days", parsed.Purge.InactiveDays, "days since the last call")
      ->option_text("N")
      ->check(CLI::Range(0, 100000))
      ->required();
  purge
      ->add_option("--below-security", parsed.Purge.BelowSecurity,
                   "only users below this level (default: the new-user level + 1)")
      ->option_text("N")
      ->check(CLI::Range(0, 65536));
  purge->add_flag("--apply", parsed.Purge.Apply, "write the changes");
  // --no-journal goes on each of these seven subcommands, all bound to the same Parsed.NoJournal.
  for (CLI::App* sub : {add, rename, passwd, del, undel, set, purge}) {
    sub->add_flag("--no-journal", parsed.NoJournal, "write without the change journal");
    sub->footer(kFooter);
  }
}

// YYYY-MM-DD, as the journal's times begin.
std::string CheckIsoDate(const std::string& text) {
  // CLI::Validator takes an empty string as accepted and any other string as the error message.
  // Only the shape is checked: ten characters, dashes at positions 4 and 7, and nothing but digits
  // and dashes. So a month 13 passes.
  const bool form = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                    std::all_of(text.begin(), text.end(), [](char c) {
                      return c == '-' || std::isdigit(static_cast<unsigned char>(c));
                    });
  return form ? "" : "expects a date YYYY-MM-DD";
}

void ConfigureJournal(CLI::App& app, Parsed& parsed) {
  CLI::App* history = app.add_subcommand(
      "history", "the change journal's entries, newest first: who changed which field when");
  history->add_option("USER", parsed.History.User,
                      "only this user: record number, or name (case does not matter)");
  history->add_option("--since", parsed.History.Since, "only entries from this day on")
      ->option_text("YYYY-MM-DD")
      ->check(CLI::Validator(CheckIsoDate, "DATE"));
  history->add_option("--format", parsed.History.Format, "table (default) or json")
      ->check(CLI::IsMember({"table", "json"}));

  CLI::App* undo = app.add_subcommand(
      "undo", "put back the old values of the fields journal entries changed; writes with --apply");
  undo->add_option("ID", parsed.Undo.Ids, "journal entry ids (see history)")->required();
  // The option is kept so that --no-journal on undo can require --apply.
  CLI::Option* apply = undo->add_flag("--apply", parsed.Undo.Apply, "write the old values");
  undo->add_flag("--force", parsed.Undo.Force, "also put back fields changed again since");
  undo->add_flag("--no-journal", parsed.NoJournal, "write without the change journal")
      ->needs(apply);

  CLI::App* backup = app.add_subcommand(
      "backup",
      "copy the user files, SYSINFO.BBS and the journal into a new time-stamped directory");
  backup->add_option("DIR", parsed.Backup.Dir,
                     "where the backup directory is made (default: beside the system directory)");
  // The range starts at 1, so a given --keep always prunes; BackupFiles prunes only when Keep is
  // above 0.
  backup
      ->add_option("--keep", parsed.Backup.Keep,
                   "then remove the oldest backups made by this command beyond N")
      ->option_text("N")
      ->check(CLI::Range(1, 100000));
  for (CLI::App* sub : {history, undo, backup}) sub->footer(kFooter);
}

void Configure(CLI::App& app, Parsed& parsed) {
  // Exactly one subcommand: none, or two, is a parse error.
  app.require_subcommand(1, 1);
  app.footer(kFooter);
  app.set_help_flag("-h,--help", "this text");
  app.add_option("--config-dir", parsed.ConfigDir,
                 "where CONFIG.BBS and WCONFIG.BBS are (default: the current directory)")
      ->option_text("DIR");
  // Subcommands pass --config-dir on to here, so it may stand before or after them.
  app.fallthrough();

  CLI::App* list = app.add_subcommand("list",
                                      "one line per user: number, name, alias, city, "
                                      "security level, last call, deleted mark");
  // The option is kept so that --all can exclude it; both flags together fail at parse time.
  auto* deleted = list->add_flag("--deleted", parsed.ListDeleted, "only deleted users");
  list->add_flag("--all", parsed.ListAll, "active and deleted users")->excludes(deleted);
  list->add_option("--format", parsed.List.Format, "table (default), csv (rows end in LF) or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  list->add_flag("--show-password", parsed.List.ShowPassword, "add the passwords");
  list->add_option("--where", parsed.List.Where,
                   "only users for whom CONDITION holds (all of them when given again): "
                   "security=N, security=N..M (N.. or ..M), lastcall<YYYY-MM-DD, "
                   "lastcall>YYYY-MM-DD (a user without a valid date matches neither), "
                   "deleted=yes|no, name=PATTERN (* and ?, case does not matter)")
      ->option_text("CONDITION");

  CLI::App* show = app.add_subcommand("show", "every field of one user and its extra record");
  show->add_option("USER", parsed.Show.User, "record number, or name (case does not matter)")
      ->required();
  show->add_option("--format", parsed.Show.Format, "text (default) or json")
      ->check(CLI::IsMember({"text", "json"}));
  show->add_flag("--show-password", parsed.Show.ShowPassword, "print the password too");

  CLI::App* check = app.add_subcommand(
      "check",
      "check the user files: links, orphan extra records, LASTREAD.BBS, NAMEIDX.BBS, "
      "dates, partial records, duplicate names; read-only unless --fix");
  // The option is kept so that --verify and --no-journal on check can require --fix.
  CLI::Option* fix =
      check->add_flag("--fix", parsed.Check.Fix,
                      "make the repairs the editor makes when it loads a user, give an orphaned "
                      "extra record back to the one user of exactly its name who has none, and "
                      "rewrite disagreeing NAMEIDX.BBS entries; exit 0 when no finding remains "
                      "after the repairs, 1 when some remain, 2 when a file cannot be read");
  // CheckFiles verifies only when --fix is also set and VerifySeconds is 0 or more.
  check
      ->add_option("--verify", parsed.Check.VerifySeconds,
                   "with --fix: wait SECONDS, read the repaired records back and report each "
                   "field another program wrote over (exit code 6)")
      ->option_text("SECONDS")
      ->check(CLI::Range(0, 3600))
      ->needs(fix);
  check->add_flag("--no-journal", parsed.NoJournal, "with --fix: write without the change journal")
      ->needs(fix);

  CLI::App* exporter = app.add_subcommand(
      "export", "every user with every field, the passwords too: a backup, keep it safe");
  exporter
      ->add_option("--format", parsed.Export.Format,
                   "json (default, for import) or csv (rows end in LF)")
      ->check(CLI::IsMember({"json", "csv"}));
  exporter->add_option("-o,--output", parsed.Export.OutputFile, "write to FILE, not stdout");

  CLI::App* importer = app.add_subcommand(
      "import", "change users from an edited JSON export; shows each change, writes with --apply");
  importer->add_option("FILE", parsed.Import.InputFile, "the JSON file (- for stdin)")->required();
  CLI::Option* apply = importer->add_flag("--apply", parsed.Import.Apply, "write the changes");
  importer
      ->add_option("--verify", parsed.Import.VerifySeconds,
                   "with --apply: wait SECONDS, read the written records back and report each "
                   "field another program wrote over (exit code 6)")
      ->option_text("SECONDS")
      ->check(CLI::Range(0, 3600))
      ->needs(apply);
  importer
      ->add_flag("--no-journal", parsed.NoJournal, "with --apply: write without the change journal")
      ->needs(apply);

  for (CLI::App* sub : {list, show, check, exporter, importer}) sub->footer(kFooter);
  ConfigureAdmin(app, parsed);
  ConfigureJournal(app, parsed);
  // An empty filter returns every subcommand, the admin and journal ones included, so options a
  // subcommand does not know fall through to the main app.
  for (CLI::App* sub : app.get_subcommands({})) sub->fallthrough();
}

// Parse has already required exactly one subcommand, so the final line is reached only for purge,
// the one name left unchecked.
int Dispatch(const CLI::App& app, Parsed& parsed, CliContext& context) {
  context.NoJournal = parsed.NoJournal;
  // A caller's Actor is kept; otherwise the actor is the subcommand's name, such as "set".
  if (context.Actor.empty()) context.Actor = app.get_subcommands().front()->get_name();
  if (app.got_subcommand("history")) return ShowHistory(context, parsed.History);
  if (app.got_subcommand("undo")) return UndoEntries(context, parsed.Undo);
  if (app.got_subcommand("backup")) return BackupFiles(context, parsed.Backup);
  if (app.got_subcommand("list")) {
    parsed.List.Selection = parsed.ListAll       ? ListSelection::All
                            : parsed.ListDeleted ? ListSelection::Deleted
                                                 : ListSelection::Active;
    return ListUsers(context, parsed.List);
  }
  if (app.got_subcommand("show")) return ShowUser(context, parsed.Show);
  if (app.got_subcommand("check")) return CheckFiles(context, parsed.Check);
  if (app.got_subcommand("export")) return ExportUsers(context, parsed.Export);
  if (app.got_subcommand("import")) return ImportUsers(context, parsed.Import);
  if (app.got_subcommand("add")) {
    // The level is added after the other FIELD=VALUE entries and goes through the same field
    // handling as set.
    if (!parsed.AddSecurity.empty()) parsed.Add.Fields.push_back("Security=" + parsed.AddSecurity);
    return AddUser(context, parsed.Add);
  }
  if (app.got_subcommand("rename")) return RenameUserCommand(context, parsed.Rename);
  if (app.got_subcommand("passwd")) return SetPassword(context, parsed.Passwd);
  if (app.got_subcommand("delete")) return MarkDeleted(context, parsed.Delete);
  if (app.got_subcommand("undelete")) {
    // undelete shares DeleteOptions and MarkDeleted with delete; only this flag differs.
    parsed.Undelete.Deleted = false;
    return MarkDeleted(context, parsed.Undelete);
  }
  if (app.got_subcommand("set")) return SetFields(context, parsed.Set);
  return PurgeUsers(context, parsed.Purge);
}

// What a subcommand printed must have reached stdout: a full disk or a closed stdout is an
// error, not a success.
int CheckOutput(CliContext& context, int code) {
  // Flushing first makes buffered output that failed to write show in the stream state before the
  // test.
  context.Out.flush();
  if (context.Out) return code;
  context.Err << "vuvivuda: stdout: write failed (disk full or output closed)\n";
  return kExitCannotRead;
}

}  // namespace

// An exact, case-sensitive match against kCommands.
bool IsCliCommand(std::string_view argument) {
  for (const char* command : kCommands) {
    if (argument == command) return true;
  }
  return false;
}

int RunCli(const std::vector<std::string>& args, CliContext& context) {
  CLI::App app("Scriptable access to the user files of the Wrenlink BBS.", "vuvivuda");
  Parsed parsed;
  Configure(app, parsed);
  // The program name goes first because CLI11's parse skips argv[0]. The pointers stay valid while
  // args lives.
  std::vector<const char*> argv = {"vuvivuda"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    // In CLI11, --help raises a ParseError with exit code 0. app.exit prints the help to the
    // context's streams, and CheckOutput still checks that stdout took it.
    if (error.get_exit_code() == 0)
      return CheckOutput(context, app.exit(error, context.Out, context.Err));
    // args[0] is only the first word, which may be an option rather than the subcommand when
    // options come first.
    context.Err << "vuvivuda: " << (args.empty() ? "" : args[0]) << ": " << error.what()
                << " (see vuvivuda " << (args.empty() ? "" : args[0] + " ") << "--help)\n";
    return kExitCannotRead;
  }
  // The stack clock is lent only when the caller gave none. ClockReset clears the pointer on every
  // return path, and only while it still points at this clock, so the context never keeps the
  // address of a destroyed clock.
  SystemClock systemClock;
  if (!context.Time) context.Time = &systemClock;
  struct ClockReset {
    CliContext& context;
    Clock* clock;
    ~ClockReset() {
      if (context.Time == clock) context.Time = nullptr;
    }
  } reset{context, &systemClock};
  if (!parsed.ConfigDir.empty()) {
    std::error_code error;
    if (!std::filesystem::is_directory(parsed.ConfigDir, error)) {
      context.Err << "vuvivuda: --config-dir " << parsed.ConfigDir << ": no such directory\n";
      return kExitCannotRead;
    }
    context.WorkDir = parsed.ConfigDir;
    // A trailing slash is added so WorkDir can be joined to a file name by concatenation.
    if (context.WorkDir.back() != '/') context.WorkDir += '/';
  }
  try {
    return CheckOutput(context, Dispatch(app, parsed, context));
  } catch (const CliError& error) {
    context.Err << "vuvivuda: " << error.what() << '\n';
    return error.Code;
  } catch (const RunTimeError& error) {
    context.Err << "vuvivuda: " << error.File << ": " << error.Operation
                << " failed (run-time error " << error.Code << ")\n";
    return error.Code;
  } catch (const std::exception& error) {
    context.Err << "vuvivuda: internal fault: " << error.what() << '\n';
    return kExitInternal;
  }
}

int RunCliMain(int argc, char** argv) {
  // Only the streams write to stdout and stderr here; unsynchronised they buffer whole blocks.
  std::ios::sync_with_stdio(false);
  const char* wren = std::getenv("WREN");
  // An unset WREN becomes an empty string. The width is that of the terminal on stdout.
  CliContext context{wren ? wren : "", "", std::cout, std::cerr, TerminalColumns(STDOUT_FILENO)};
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = RunCli(args, context);
  std::cout.flush();
  return code;
}

}  // namespace vuvi::cli

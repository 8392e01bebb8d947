#pragma once
// The program entry of Veltane Mods, shared by the shipped program and the
// test build that hands in stand-ins for downloading and unpacking.
//
// veltane-mods [--resources DIR] [--dest DIR] [--reinstall] [--get | --script FILE] [--help]
//   (no options)     the window in the terminal; keys and commands as the
//                    terminal front end lists them ("help")
//   --dest DIR       install into DIR, as if chosen with Choose Folder...
//   --reinstall      tick "Reinstall mods that are already installed"
//   --get            press Get Mods at once, answer every alert with its
//                    default button and end when the run has ended
//   --script FILE    run the front end's commands from FILE instead of a person
//   --resources DIR  read the resource files from DIR instead of the bundle's

#include "pf_sysinfo.h"
#include "qv_controller.h"

// `sysInfo` may be null (the machine's readings).
int QVModsMain(int argc, char **argv, QVAppServices services, const pf::SysInfo *sysInfo = nullptr);

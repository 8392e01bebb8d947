#pragma once
// The host's own map format: an entity list of blocks of quoted key-value
// pairs, the world first.
//
//   // a comment
//   {
//   "classname" "worldspawn"
//   }
//   {
//   "classname" "info_player_start"
//   "origin" "0 0 36"
//   }

#include <string>
#include <utility>
#include <vector>

namespace vt::host {

struct MapEntity {
  std::vector<std::pair<std::string, std::string>> keys;  // in file order
  std::string classname() const;
};

// Whether a class is drawn by the level's brushes (it takes a "*N" model)
// rather than by a model of its own.
bool IsBrushClass(const std::string &classname);

// Parses map text. False with *error (naming the line) on malformed input.
bool ParseMap(const std::string &text, std::vector<MapEntity> *entities, std::string *error);
bool LoadMapFile(const std::string &path, std::vector<MapEntity> *entities, std::string *error);

}  // namespace vt::host

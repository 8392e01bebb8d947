// Veltane Mods: downloads, unpacks and installs the supported mods beside the
// game, with their game code. See qv_app_main.h for the options.
#include "qv_app_main.h"
#include "qv_download.h"
#ifdef QV_HAVE_ARCHIVE
#include "qv_archive.h"
#endif

int main(int argc, char **argv) {
  QVAppServices services;
  services.makeDownloader = [](QVProgressSink *sink, const std::string &caBundle) -> std::unique_ptr<QVDownloader> {
    return std::make_unique<QVDownload>(sink, caBundle);
  };
#ifdef QV_HAVE_ARCHIVE
  services.makeExtractor = []() -> std::unique_ptr<QVExtractor> { return std::make_unique<QVArchiveExtractor>(); };
#endif
  return QVModsMain(argc, argv, std::move(services));
}

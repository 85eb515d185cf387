/*
 * Composes parameter files as text, one "key: value" line per entry, and writes them through
 * writeFile, which also creates the folder if needed.
 */
#include "installation.hh"

#include "process.hh"

namespace OrvoTest
{

  std::string parameterText(const ParameterKeys& keys)
  {
    std::string text;
    // A std::map runs in key order, so the text does not depend on the order of insertion.
    for (const auto& kv : keys)
      if (!kv.second.empty())
        text += kv.first + ": " + kv.second + "\n";
    return text;
  }

  std::string pathParameterText(const std::function<std::string(const std::string& key)>& directory)
  {
    std::string text;
    for (const std::string key : directoryKeys)
    {
      const std::string path = directory(key);
      if (!path.empty())
        text += "dune_orvo.paths." + key + ": " + path + "\n";
    }
    return text;
  }

  void writeInstallation(const std::string& folder, const std::string& directory, const ParameterKeys& own,
                         const std::map<std::string, ParameterKeys>& files)
  {
    writeFile(folder + "/dune-orvo.paths.param", pathParameterText(
                                                     [&](const std::string& key)
                                                     {
                                                       // An entry in own wins even when empty: {"text", ""}
                                                       // returns "" here, and pathParameterText then drops
                                                       // that line.
                                                       const auto it = own.find(key);
                                                       return it == own.end() ? directory : it->second;
                                                     }));
    for (const auto& file : files)
      writeFile(folder + "/" + file.first, parameterText(file.second));
  }

} // namespace OrvoTest

#ifndef DUNE_FEM_IO_FILE_IOINTERFACE_HH
#define DUNE_FEM_IO_FILE_IOINTERFACE_HH

//! \file
//! \brief The parameter key naming the macro grid file.

#include <iostream>
#include <sstream>
#include <string>

#include <dune/fem/io/parameter.hh>

namespace Dune
{

  namespace Fem
  {

    struct IOInterface
    {
      /** \brief the key of the macro grid file for dimension dim
       *
       *  "fem.io.macroGridFile_<dim>d" is preferred; the older "fem.io.macroGridFile" is still
       *  taken, with a warning, when it is the only one. Neither key is marked used.
       */
      static std::string defaultGridKey(int dim, bool check = true)
      {
        const std::string oldKey("fem.io.macroGridFile");
        std::ostringstream newKeyText;
        newKeyText << oldKey << "_" << dim << "d";
        const std::string newKey = newKeyText.str();

        if (Parameter::exists(oldKey))
        {
          if (Parameter::exists(newKey))
          {
            std::cerr << "WARNING: ignoring `" << oldKey << "' because `" << newKey
                      << "' was also found in parameter file." << std::endl;
            return newKey;
          }
          std::cerr << "WARNING: change `" << oldKey << "' to `" << newKey << "' in parameter file." << std::endl;
          return oldKey;
        }

        if (check && !Parameter::exists(newKey))
        {
          std::cerr << "ERROR: Parameter `" << newKey << "' not found." << std::endl;
          DUNE_THROW(ParameterNotFound, "Parameter `" << newKey << "' not found.");
        }
        return newKey;
      }
    };

  } // namespace Fem

} // namespace Dune

#endif // #ifndef DUNE_FEM_IO_FILE_IOINTERFACE_HH

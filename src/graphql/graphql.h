#pragma once
// A GraphQL document: parse tree, parser, printer and argument values.
#include "graphql/document.h"
#include "graphql/parser.h"
#include "graphql/printer.h"
#include "graphql/values.h"

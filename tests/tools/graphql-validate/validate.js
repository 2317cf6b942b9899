#!/usr/bin/env node
// Usage: node validate.js SCHEMA < requests.json
// Reads a JSON list of requests {query, variables} as the catalogue client sends them and writes
// a JSON list of fault lists, one per request: parse errors, validation errors against the
// schema, variables that do not fit their definitions, and selection sets without __typename.
'use strict';
const fs = require('fs');
const { buildSchema, parse, validate, visit } = require('graphql');
const { getVariableValues } = require('graphql/execution/values');

const schema = buildSchema(fs.readFileSync(process.argv[2], 'utf8'));
const requests = JSON.parse(fs.readFileSync(0, 'utf8'));

function faultsOf({ query, variables }) {
  let ast;
  try {
    ast = parse(query);
  } catch (error) {
    return [error.message];
  }
  const faults = validate(schema, ast).map((error) => error.message);
  if (faults.length > 0)
    return faults;
  for (const operation of ast.definitions) {
    const coerced = getVariableValues(schema, operation.variableDefinitions || [], variables || {});
    for (const error of coerced.errors || [])
      faults.push(error.message);
  }
  visit(ast, {
    SelectionSet(node) {
      const typed = node.selections.some(
        (s) => s.kind === 'Field' && s.name.value === '__typename' && !s.alias);
      if (!typed)
        faults.push(`the selection set at line ${node.loc.startToken.line} has no __typename`);
    },
  });
  return faults;
}

process.stdout.write(JSON.stringify(requests.map(faultsOf)));

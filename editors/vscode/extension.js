// Starts `corvel --dap` for debug sessions of type "corvel": the program named by the
// corvel.executable setting (corvel on PATH by default), speaking the Debug Adapter Protocol on its
// standard input and output.
'use strict';
const vscode = require('vscode');

class CorvelAdapterFactory {
    createDebugAdapterDescriptor() {
        const executable = vscode.workspace.getConfiguration('corvel').get('executable') || 'corvel';
        return new vscode.DebugAdapterExecutable(executable, ['--dap']);
    }
}

function activate(context) {
    context.subscriptions.push(
        vscode.debug.registerDebugAdapterDescriptorFactory('corvel', new CorvelAdapterFactory()));
}

function deactivate() {}

module.exports = { activate, deactivate };

// What the client tests share: the program, firmware and test programs named by the environment,
// fresh program folders, label files read, and ways to wait for the adapter's events, with the
// DebugClient or on the raw stream.
'use strict';
const { beforeEach, afterEach } = require('node:test');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const corvel = process.env.CORVEL;
const firmware = process.env.CORVEL_FIRMWARE;
const programs = process.env.CORVEL_DAP_PROGRAMS;

// The addresses of a program's labels, from its label file ("al 000200 .start").
function readLabels(file) {
    return Object.fromEntries(fs.readFileSync(file, 'utf8').trim().split('\n').map(line => {
        const [, address, name] = line.split(' ');
        return [name.slice(1), parseInt(address, 16)];
    }));
}
const reference = address => '0x' + address.toString(16).toUpperCase().padStart(4, '0');

function freshFolder() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'corvel-dap-'));
}

// The hooks of a describe block whose tests each get a DebugClient on a fresh corvel --dap and a
// fresh program folder, handed to `take(client, folder)`.
function freshSessions(take) {
    const { DebugClient } = require('@vscode/debugadapter-testsupport');
    let client;
    let folder;
    beforeEach(async () => {
        folder = freshFolder();
        client = new DebugClient(corvel, '--dap', 'corvel');
        await client.start();
        take(client, folder);
    });
    afterEach(async () => {
        await client.stop();
        fs.rmSync(folder, { recursive: true, force: true });
    });
}

// The number of the first line of `file` that holds `text`, counted from 1.
function lineOf(file, text) {
    const index = fs.readFileSync(file, 'utf8').split('\n').findIndex(line => line.includes(text));
    if (index < 0) throw new Error(`no line of ${file} holds ${text}`);
    return index + 1;
}

// The response to `request` and the event it leads to, waited for from before the request.
async function withEvent(client, event, request) {
    const [happened, response] = await Promise.all([client.waitForEvent(event), request()]);
    return { event: happened, response };
}

// Output events until their text holds `expected`.
function outputContaining(client, expected, timeout = 5000) {
    return new Promise((resolve, reject) => {
        let seen = '';
        const timer = setTimeout(() => reject(new Error(`no output "${expected}" in "${seen}"`)), timeout);
        const listener = event => {
            if (event.body.category !== 'stdout') return;
            seen += event.body.output;
            if (seen.includes(expected)) {
                clearTimeout(timer);
                client.removeListener('output', listener);
                resolve(seen);
            }
        };
        client.on('output', listener);
    });
}

// The top frame of the stack.
async function pc(client) {
    const trace = await client.stackTraceRequest({ threadId: 1 });
    return trace.body.stackFrames[0];
}

// Initialized, launched with `args` and configured, stopped on entry; the capabilities.
async function launchStopped(client, args) {
    const initialized = await client.initializeRequest({ adapterID: 'corvel', supportsInvalidatedEvent: true });
    const stopped = client.waitForEvent('stopped');
    const configured = client.waitForEvent('initialized').then(() => client.configurationDoneRequest());
    await Promise.all([configured, client.launchRequest({ stopOnEntry: true, ...args })]);
    const reason = (await stopped).body.reason;
    if (reason !== 'entry') throw new Error('stopped for ' + reason + ', not on entry');
    return initialized.body;
}

// corvel --dap with its standard streams in the test's hands.
class RawAdapter {
    constructor(args = ['--dap']) {
        this.child = childProcess.spawn(corvel, args, { stdio: ['pipe', 'pipe', 'pipe'] });
        this.buffer = Buffer.alloc(0);
        this.messages = [];
        this.errors = '';
        this.waiters = [];
        this.exited = new Promise(resolve => this.child.on('exit', (code, signal) => resolve({ code, signal })));
        this.child.stderr.on('data', data => { this.errors += data; });
        this.child.stdout.on('data', data => {
            this.buffer = Buffer.concat([this.buffer, data]);
            for (;;) {
                const end = this.buffer.indexOf('\r\n\r\n');
                if (end < 0) return;
                const length = Number(/Content-Length: (\d+)/.exec(this.buffer.subarray(0, end).toString())[1]);
                if (this.buffer.length < end + 4 + length) return;
                this.messages.push(JSON.parse(this.buffer.subarray(end + 4, end + 4 + length).toString()));
                this.buffer = this.buffer.subarray(end + 4 + length);
                this.waiters = this.waiters.filter(waiter => !waiter());
            }
        });
    }
    write(bytes) { this.child.stdin.write(bytes); }
    request(seq, command, args) {
        const body = JSON.stringify({ seq, type: 'request', command, arguments: args });
        this.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    }
    // The first message that `match` takes, waited for.
    next(match, timeout = 5000) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('no such message in ' + JSON.stringify(this.messages))), timeout);
            const look = () => {
                const found = this.messages.find(match);
                if (!found) return false;
                clearTimeout(timer);
                resolve(found);
                return true;
            };
            if (!look()) this.waiters.push(look);
        });
    }
    response(seq) { return this.next(m => m.type === 'response' && m.request_seq === seq); }
}

module.exports = {
    corvel, firmware, programs, readLabels, reference, freshFolder, freshSessions, lineOf, withEvent,
    outputContaining, pc, launchStopped, RawAdapter,
};
